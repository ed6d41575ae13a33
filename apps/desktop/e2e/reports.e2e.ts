import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot, screenshotDir } from './support/screenshots';
import { newPage, signIn, type PageOptions } from './support/session';

async function settled(page: Page) {
  await page.waitForFunction(() => !document.querySelector('main [aria-busy="true"]'));
}

/** Prints the page to an A4 PDF through Chromium and turns its pages into pictures to look at. */
async function printToPictures(page: Page, name: string) {
  mkdirSync(screenshotDir, { recursive: true });
  const pdf = join(screenshotDir, `${name}.pdf`);
  await page.emulateMedia({ media: 'print' });
  await page.pdf({ path: pdf, format: 'A4', printBackground: true });
  await page.emulateMedia({ media: 'screen' });
  execFileSync('gs', [
    '-q',
    '-sDEVICE=png16m',
    '-r70',
    '-o',
    join(screenshotDir, `${name}-page%d.png`),
    pdf,
  ]);
}

describe('CODIR reports journey', () => {
  const demo = useDemo();

  it('an administrator generates a report, shares it, and the public page opens only with its password', async () => {
    const url = demo.backend.url;
    const page = await newPage(demo.browser);
    await signIn(page, url, demoAccounts.admin);
    await page.goto(`${url}/manager/rapports`);
    await page.getByRole('heading', { level: 1, name: 'Rapport CODIR', exact: true }).waitFor();
    // The demo opens with this window's report: generating again waits for next week.
    await page
      .getByText('Rapport à jour — nouvelle génération possible la semaine prochaine.')
      .waitFor();
    const generate = page.getByRole('button', { name: 'Générer un rapport' });
    expect(await generate.isDisabled()).toBe(true);
    // Deleted, the report can be made again.
    await page.getByRole('button', { name: /^Supprimer Rapport CODIR/ }).click();
    await page.getByText('Aucun rapport').waitFor();
    expect(await generate.isDisabled()).toBe(false);
    await generate.click();
    const card = page.getByRole('button', { name: /^Rapport CODIR — Semaines/ });
    await card.waitFor();
    expect(await generate.isDisabled()).toBe(true);
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    await card.click();
    await page.getByText('Appréciation globale').waitFor();
    await page.getByText('Matrice des services').waitFor();
    const appraisal = await page.getByTestId('report-appraisal').innerText();
    expect(appraisal).toMatch(/score santé de \d+\/100/);
    await page.getByRole('button', { name: 'Partager le rapport' }).click();
    const password = await page.getByTestId('share-password').innerText();
    expect(password).toMatch(/^[A-HJ-NP-Z2-9]{6}$/);
    const link = await page.getByTestId('share-link').innerText();
    expect(link).toMatch(/\/report\?org=demo&id=codir-\d{4}-W\d{2}$/);
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    // A fresh browser context, signed out: nothing of the report before the password.
    const visitor = await newPage(demo.browser);
    await visitor.goto(link);
    await visitor.getByRole('heading', { name: 'Rapport protégé' }).waitFor();
    expect(await visitor.content()).not.toContain('Appréciation globale');
    const field = visitor.getByLabel('Mot de passe du rapport');
    const open = visitor.getByRole('button', { name: 'Accéder au rapport' });
    await field.fill('abc');
    expect(await field.inputValue()).toBe('ABC');
    expect(await open.isDisabled()).toBe(true);
    const wrong = password === 'AAAAAA' ? 'BBBBBB' : 'AAAAAA';
    await field.fill(`${wrong}7`);
    expect(await field.inputValue()).toBe(wrong);
    await open.click();
    await visitor.getByText('Mot de passe incorrect').waitFor();
    await field.fill(password.toLowerCase());
    await field.press('Enter');
    await visitor.getByText('Appréciation globale').waitFor();
    await visitor.getByText('Propulsé par Quorvel').waitFor();
    await visitor.getByText(/^Rapport généré par Quorvel · Éclat Conseil$/).waitFor();
    expect(await seriousAccessibilityFindings(visitor)).toEqual([]);
    await visitor.goto(`${url}/report?org=demo`);
    await visitor.getByText('Lien invalide').waitFor();
  });

  it.each<[string, PageOptions]>([
    ['dark', { theme: 'dark', width: 1440, height: 900 }],
    ['light', { theme: 'light', width: 1440, height: 900 }],
  ])('the report views and the printed report in the %s theme', async (name, options) => {
    const url = demo.backend.url;
    const page = await newPage(demo.browser, options);
    await signIn(page, url, demoAccounts.admin);
    await page.goto(`${url}/manager/rapports`);
    const card = page.getByRole('button', { name: /^Rapport CODIR — Semaines/ });
    await card.waitFor();
    await settled(page);
    await saveScreenshot(page, `manager-reports-${name}`);
    await card.click();
    await page.getByText('Appréciation globale').waitFor();
    await settled(page);
    await saveScreenshot(page, `manager-report-${name}`);
    await printToPictures(page, `manager-report-print-${name}`);
    await page.getByRole('button', { name: 'Partager le rapport' }).click();
    const password = await page.getByTestId('share-password').innerText();
    const link = await page.getByTestId('share-link').innerText();

    const visitor = await newPage(demo.browser, options);
    await visitor.goto(link);
    await visitor.getByRole('heading', { name: 'Rapport protégé' }).waitFor();
    await saveScreenshot(visitor, `public-report-password-${name}`);
    await visitor.getByLabel('Mot de passe du rapport').fill(password);
    await visitor.getByRole('button', { name: 'Accéder au rapport' }).click();
    await visitor.getByText('Appréciation globale').waitFor();
    await saveScreenshot(visitor, `public-report-${name}`);
    expect(await seriousAccessibilityFindings(visitor)).toEqual([]);
    await printToPictures(visitor, `public-report-print-${name}`);
  });
});

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, pathOf, signIn, type PageOptions } from './support/session';

/** Waits until the page's placeholders are gone. */
async function settled(page: Page) {
  await page.waitForFunction(() => !document.querySelector('main [aria-busy="true"]'));
}

async function openAs(url: string, browser: DemoBrowser, email: string, options: PageOptions = {}) {
  const page = await newPage(browser, options);
  await signIn(page, url, email);
  await page.goto(`${url}/manager/live`);
  await page.getByRole('heading', { level: 1, name: /^Live Hebdo — / }).waitFor();
  await settled(page);
  return page;
}

type DemoBrowser = ReturnType<typeof useDemo>['browser'];

const scopeTree = (page: Page) => page.getByRole('navigation', { name: 'Périmètre' });

describe('manager area journey', () => {
  const demo = useDemo();

  it('a manager sees the week of their teams, a team below the floor hidden, and the team details', async () => {
    const url = demo.backend.url;
    const page = await openAs(url, demo.browser, demoAccounts.manager);
    // The manager's own service comes first; the organisation is not offered.
    await page.getByRole('heading', { name: 'Live Hebdo — Technique' }).waitFor();
    await expect(
      scopeTree(page).getByRole('button', { name: 'Global', exact: true }).count(),
    ).resolves.toBe(0);
    const score = await page.getByTestId('live-pulse-score').innerText();
    expect(Number(score)).toBeGreaterThan(0);
    await page
      .getByText(/^\d,?\d?\/5$|^\d\.\d\/5$/)
      .first()
      .waitFor();
    await page.getByText('Mood par dimension').waitFor();
    await page.getByText('Charge de travail').waitFor();

    // A team with fewer than five respondents shows no figure at all.
    await scopeTree(page).getByRole('button', { name: 'Infrastructure', exact: true }).click();
    await page.getByRole('heading', { name: 'Live Hebdo — Infrastructure' }).waitFor();
    await page.getByText('Données anonymisées').waitFor();
    await page.getByText('Minimum 5 répondants requis').waitFor();
    await expect(page.getByTestId('live-pulse-score').count()).resolves.toBe(0);

    // The KPI library opens beside the page and closes on the same button.
    await scopeTree(page).getByRole('button', { name: 'Technique', exact: true }).click();
    await settled(page);
    await page.getByRole('button', { name: 'info KPIs' }).first().click();
    const library = page.getByRole('complementary', { name: 'Bibliothèque KPIs' });
    await library
      .getByText('Mood (40%) + Participation (30%) + Activité (20%) + Tendance (10%)')
      .waitFor();
    await library.getByText('Action urgente').waitFor();
    await page.getByRole('button', { name: 'info KPIs' }).first().click();
    await page.getByRole('button', { name: 'Bibliothèque KPIs' }).waitFor();

    // Team details: every allowed team below the scope; the small ones as "***".
    await page.getByRole('link', { name: 'Détails par équipe' }).first().click();
    await page.waitForURL((u) => u.pathname === '/manager/team-details');
    await page.getByRole('heading', { name: 'Score Pulse' }).waitFor();
    await settled(page);
    const rows = page.getByTestId('team-row');
    await rows.first().waitFor();
    const texts = await rows.allInnerTexts();
    expect(texts.find((t) => t.includes('Développement'))).toMatch(/\d+\/100/);
    expect(texts.find((t) => t.includes('Infrastructure'))).toContain('***');
    await page.getByText(/^\d+ équipes?$/).waitFor();
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    // A plain member never sees the area.
    const member = await newPage(demo.browser);
    await signIn(member, url, demoAccounts.member);
    await member.goto(`${url}/manager/live`);
    await member.waitForURL((u) => u.pathname === '/dashboard');
    expect(pathOf(member)).toBe('/dashboard');
  });

  it('an administrator starts on the whole organisation and reaches every team', async () => {
    const url = demo.backend.url;
    const page = await openAs(url, demo.browser, demoAccounts.admin);
    await page.getByRole('heading', { name: 'Live Hebdo — Global' }).waitFor();
    await expect(
      scopeTree(page)
        .getByRole('button', { name: 'Global', exact: true })
        .getAttribute('aria-current'),
    ).resolves.toBe('true');
    expect(Number(await page.getByTestId('live-pulse-score').innerText())).toBeGreaterThan(0);
    expect(await seriousAccessibilityFindings(page)).toEqual([]);
    await page.goto(`${url}/manager/team-details?metric=participation`);
    await page.getByRole('heading', { name: 'Participation' }).waitFor();
    await settled(page);
    const texts = await page.getByTestId('team-row').allInnerTexts();
    expect(texts.some((t) => t.includes('Commercial') && /\d+%/.test(t))).toBe(true);
    expect(texts.some((t) => t.includes('Marketing') && t.includes('***'))).toBe(true);
    // An unknown metric shows the pulse.
    await page.goto(`${url}/manager/team-details?metric=nonsense`);
    await page.getByRole('heading', { name: 'Score Pulse' }).waitFor();
  });

  it.each<[string, PageOptions]>([
    ['dark', { theme: 'dark', width: 1440, height: 900 }],
    ['light', { theme: 'light', width: 1440, height: 900 }],
  ])(
    'every manager view in the %s theme: screenshots, no serious findings',
    async (name, options) => {
      const url = demo.backend.url;
      const page = await openAs(url, demo.browser, demoAccounts.admin, options);
      await saveScreenshot(page, `manager-live-global-${name}`);
      await scopeTree(page).getByRole('button', { name: 'Développement', exact: true }).click();
      await page.getByRole('heading', { name: 'Live Hebdo — Développement' }).waitFor();
      await settled(page);
      await saveScreenshot(page, `manager-live-team-${name}`);
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await page.getByRole('button', { name: 'info KPIs' }).first().click();
      await page
        .getByRole('complementary', { name: 'Bibliothèque KPIs' })
        .getByText('Conseils')
        .first()
        .waitFor();
      await saveScreenshot(page, `manager-kpi-library-${name}`);
      expect(await seriousAccessibilityFindings(page, 'body')).toEqual([]);
      await page.getByRole('button', { name: 'Fermer' }).click();
      await scopeTree(page).getByRole('button', { name: 'Marketing', exact: true }).click();
      await page.getByText('Données anonymisées').waitFor();
      await saveScreenshot(page, `manager-live-anonymised-${name}`);
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      for (const metric of ['pulse', 'mood', 'participation']) {
        await page.goto(`${url}/manager/team-details?metric=${metric}`);
        await page.getByTestId('team-row').first().waitFor();
        await settled(page);
        await saveScreenshot(page, `manager-team-details-${metric}-${name}`);
        expect(await seriousAccessibilityFindings(page)).toEqual([]);
      }
    },
  );
});

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn, type PageOptions } from './support/session';

const axeSource = readFileSync(
  createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
  'utf8',
);

/** axe-core's contrast and label findings on the whole framed page (frame and page). */
async function contrastAndLabelFindings(page: Page): Promise<string[]> {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    type Results = { violations: { id: string; nodes: { target: string[] }[] }[] };
    const axe = (
      window as unknown as { axe: { run: (c: unknown, o: unknown) => Promise<Results> } }
    ).axe;
    const results = await axe.run(document, {
      runOnly: ['color-contrast', 'label-content-name-mismatch'],
    });
    return results.violations.map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`,
    );
  });
}

async function memberPage(
  url: string,
  browser: Parameters<typeof newPage>[0],
  options: PageOptions,
) {
  const page = await newPage(browser, options);
  await signIn(page, url, demoAccounts.member);
  return page;
}

describe('dashboard and pulse of the demo member', () => {
  const demo = useDemo();

  it('lands on the Mood tab, follows ?tab=, and leads to the check-in and the history', async () => {
    const page = await memberPage(demo.backend.url, demo.browser, {});
    await page.getByRole('tab', { name: 'Mood', selected: true }).waitFor();
    // Not checked in yet this week: the invitation leads to the check-in.
    await page.getByTestId('checkin-invitation').click();
    await page.waitForURL((url) => url.pathname === '/checkin');
    await page.getByRole('button', { name: 'En congé' }).click();
    await page.getByRole('heading', { name: 'Profitez bien !' }).waitFor();
    await page.goto(`${demo.backend.url}/dashboard`);
    // Checked in: the demo's running flash mood is asked next, then the mood view shows.
    await page.getByTestId('flash-mood-card').getByRole('button', { name: 'Sans avis' }).click();
    await page.getByText('+20 Veraz').waitFor();
    const view = page.getByTestId('mood-view');
    await view.waitFor();
    await page.getByTestId('mood-chart').waitFor();
    await page.getByTestId('mood-ring').getByText('En congé').waitFor();
    await view.getByRole('button', { name: 'Management', exact: true }).click();
    await expect(page.getByTestId('mood-ring').getAttribute('data-colour')).resolves.toBe(
      '#F59E0B',
    );
    await view.getByRole('link', { name: "Voir l'historique" }).click();
    await page.waitForURL((url) => url.pathname === '/history');

    await page.goto(`${demo.backend.url}/dashboard?tab=teamgifts`);
    await expect(page.getByRole('tabpanel').getAttribute('data-tab')).resolves.toBe('teamgifts');
    await page.getByRole('tab', { name: 'Jeux' }).click();
    expect(new URL(page.url()).search).toBe('?tab=games');
  });

  it('shows the Pulse computed from the member\u2019s history, and its place in the top bar', async () => {
    const page = await memberPage(demo.backend.url, demo.browser, {});
    const chip = page.getByRole('link', { name: /Mon pulse/ });
    await chip.getByText(/^\d+\/100$/).waitFor();
    await chip.click();
    await page.waitForURL((url) => url.pathname === '/pulse');
    await page.getByRole('heading', { name: 'Mon Pulse' }).waitFor();
    const score = Number(await page.getByTestId('pulse-score').innerText());
    expect(score).toBeGreaterThan(0);
    expect(await chip.innerText()).toContain(`${score}/100`);
    await page.getByText(/vs hier$/).waitFor();
    await expect(
      page.locator('[data-testid="pulse-level-tile"][data-current="true"]').count(),
    ).resolves.toBe(1);
    await page.getByRole('button', { name: 'Donner son mood régulièrement' }).click();
    await page.waitForURL((url) => url.pathname === '/checkin');
  });

  it.each<[string, PageOptions]>([
    ['dark', { theme: 'dark', width: 1280, height: 820 }],
    ['light', { theme: 'light', width: 1280, height: 820 }],
    ['narrow', { theme: 'dark', width: 1000, height: 820 }],
    ['narrow-light', { theme: 'light', width: 1000, height: 820 }],
  ])(
    'dashboard and pulse in the %s view: screenshots, no contrast or label findings',
    async (name, options) => {
      const page = await memberPage(demo.backend.url, demo.browser, options);
      await page
        .getByTestId('checkin-invitation')
        .or(page.getByTestId('mood-view'))
        .first()
        .waitFor();
      await saveScreenshot(page, `dashboard-${name}`);
      expect(await contrastAndLabelFindings(page)).toEqual([]);
      await page.goto(`${demo.backend.url}/pulse`);
      await page.getByTestId('pulse-score').waitFor();
      await saveScreenshot(page, `pulse-${name}`);
      expect(await contrastAndLabelFindings(page)).toEqual([]);
    },
  );

  it('has no contrast or label findings on the framed pages in the light theme', async () => {
    const page = await memberPage(demo.backend.url, demo.browser, { theme: 'light' });
    for (const address of [
      '/history',
      '/checkin',
      '/notifications',
      '/account',
      '/dashboard?tab=events',
    ]) {
      await page.goto(`${demo.backend.url}${address}`);
      await page.locator('main h1, main [role="tablist"]').first().waitFor();
      await page.waitForFunction(() => !document.querySelector('main [aria-busy="true"]'));
      expect({ address, findings: await contrastAndLabelFindings(page) }).toEqual({
        address,
        findings: [],
      });
    }
  });
});

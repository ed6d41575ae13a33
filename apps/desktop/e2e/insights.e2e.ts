import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn, type PageOptions } from './support/session';

async function settled(page: Page) {
  await page.waitForFunction(() => !document.querySelector('main [aria-busy="true"]'));
}

describe('insights, trends and AI analysis journey', () => {
  const demo = useDemo();

  it('a manager reads insights and trends, and the AI analysis falls back without a model', async () => {
    const url = demo.backend.url;
    const page = await newPage(demo.browser);
    await signIn(page, url, demoAccounts.manager);
    await page.goto(`${url}/manager/live`);
    await page.getByRole('heading', { level: 1, name: /^Live Hebdo — / }).waitFor();

    await page.goto(`${url}/manager/insights`);
    await page.getByRole('heading', { level: 1, name: 'Insights' }).waitFor();
    await page.getByText('— Technique').first().waitFor();
    await settled(page);
    await page
      .getByText(/Semaine \d+, \d{4}/)
      .first()
      .waitFor();
    expect(
      (await page.getByText('Aucune alerte — Tout va bien !').count()) +
        (await page.getByTestId('insights-summary').count()),
    ).toBe(1);
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    await page.goto(`${url}/manager/tendances`);
    await page.getByRole('heading', { level: 1, name: 'Tendances' }).waitFor();
    await settled(page);
    await page.getByText('Tendances sur 4 semaines glissantes', { exact: false }).waitFor();
    await page.getByText('Health Score').waitFor();
    expect(Number(await page.getByTestId('health-score').innerText())).toBeGreaterThan(0);
    await page.getByText('Évolution (8 semaines)').waitFor();
    // The charts draw on fixed axes: 0–100 for the pulse, 0–5 for the mood.
    await page.locator('.recharts-surface').first().waitFor();
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    // No model is set for this server: the rule-based analysis, said so.
    await page.goto(`${url}/manager/ai`);
    await page.getByRole('heading', { level: 1, name: 'Analyse IA' }).waitFor();
    await page.getByTestId('ai-summary').waitFor();
    expect(await page.getByTestId('ai-origin').innerText()).toMatch(
      /^(Analyse simplifiée|Depuis le cache)$/,
    );
    await page.getByText('Analyse générée par IA (modèle : regles-v1)', { exact: false }).waitFor();
    await page.getByText('Analyse par dimension').waitFor();
    await page.getByRole('button', { name: 'Régénérer' }).click();
    await page.getByRole('button', { name: 'Régénérer' }).waitFor();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-testid="ai-origin"]')?.textContent === 'Analyse simplifiée',
    );
    expect(await seriousAccessibilityFindings(page)).toEqual([]);
  });

  it.each<[string, PageOptions]>([
    ['dark', { theme: 'dark', width: 1440, height: 900 }],
    ['light', { theme: 'light', width: 1440, height: 900 }],
  ])('insights, trends, actions and AI views in the %s theme', async (name, options) => {
    const url = demo.backend.url;
    const page = await newPage(demo.browser, options);
    await signIn(page, url, demoAccounts.admin);
    for (const [address, heading, shot] of [
      ['/manager/insights', 'Insights', 'manager-insights'],
      ['/manager/tendances', 'Tendances', 'manager-trends'],
      ['/manager/ai', 'Analyse IA', 'manager-ai'],
      ['/manager/actions', 'Actions', 'manager-actions'],
    ] as const) {
      await page.goto(`${url}${address}`);
      await page.getByRole('heading', { level: 1, name: heading }).waitFor();
      if (address === '/manager/ai') await page.getByTestId('ai-summary').waitFor();
      await settled(page);
      await saveScreenshot(page, `${shot}-${name}`);
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
    }
  });
});

// The coin journey of the demo member against the real server: a check-in announced once by the
// celebration overlay with confetti, the +80 in the wallet chip and on the wallet page, and the
// member moving up the month's leaderboard live; screenshots in both themes and axe-core.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { DEMO_ORG_ID, demoAccounts, runServerCommand, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';
import { closeCelebration, readCoins, walletBalance } from './support/wallet';

const MEMBER_UID = 'demo-membre';
const QUESTIONS = [
  { title: 'Comment te sens-tu face à ta charge ?', answer: "Très à l'aise" },
  { title: 'Comment vis-tu le travail en équipe ?', answer: 'Bien' },
  { title: 'Te sens-tu accompagné(e) ?', answer: 'Oui' },
  { title: 'As-tu envie de donner le meilleur ?', answer: 'Moyennement' },
  { title: 'Sais-tu où tu vas ?', answer: 'Oui' },
];

async function openRankingPanel(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Afficher le panneau' }).click();
  await page.getByTestId('leaderboard-panel').waitFor();
}

/** The member's position (1, 2, …) in the full Vodu Ruzur list, and their score. */
async function myPlace(page: Page): Promise<{ position: number; points: string }> {
  const panel = page.getByRole('region', { name: 'Vodu Ruzur, classement complet' });
  const line = panel.locator(`[data-uid="${MEMBER_UID}"]`);
  await line.waitFor();
  const text = await line.innerText();
  return {
    position: Number(/#(\d+)/.exec(text)![1]),
    points: /([\d\s\u202f,]+) pts/.exec(text)![1]!.trim(),
  };
}

/** Counts every appearance of the overlay in the page, from before its scripts run. */
async function countOverlays(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const seen = new WeakSet<Element>();
    (window as unknown as { __overlays: number }).__overlays = 0;
    new MutationObserver(() => {
      const overlay = document.querySelector('[data-testid="celebration-overlay"]');
      if (overlay && !seen.has(overlay)) {
        seen.add(overlay);
        (window as unknown as { __overlays: number }).__overlays += 1;
      }
    }).observe(document, { childList: true, subtree: true });
  });
}

/**
 * Closes the overlay being shown. It also closes by itself after a few seconds, which a loaded
 * machine may spend on the checks before, so a click that finds nothing is not a failure.
 */
async function closeShownOverlay(page: Page): Promise<void> {
  const overlay = page.getByTestId('celebration-overlay');
  await overlay.click({ timeout: 1000 }).catch(() => undefined);
  await overlay.waitFor({ state: 'detached' });
}

/** An administrator's credit through the callable, as the administration tools send it. */
async function creditFromAdministration(
  backend: { url: string; dataDir: string },
  uid: string,
  amount: number,
  requestId: string,
): Promise<void> {
  const token = (
    await runServerCommand([
      'admin',
      'mint-token',
      '--data-dir',
      backend.dataDir,
      '--uid',
      'demo-admin',
      '--org',
      DEMO_ORG_ID,
    ])
  ).trim();
  const answer = await fetch(`${backend.url}/functions/adjustCoins`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ data: { orgId: DEMO_ORG_ID, uid, amount, requestId } }),
  });
  expect(answer.status).toBe(200);
}

const overlaysSeen = (page: Page) =>
  page.evaluate(() => (window as unknown as { __overlays: number }).__overlays);

describe('coins of the demo member', () => {
  const demo = useDemo();

  it('checks in, sees the credit announced once with confetti, the +80 in the chip, the wallet and the leaderboard', async () => {
    const page = await newPage(demo.browser, { motion: 'full' });
    await countOverlays(page);
    await signIn(page, demo.backend.url, demoAccounts.member);
    const chip = page.getByRole('link', { name: 'Mon portefeuille' });
    await chip.waitFor();
    const balanceBefore = await walletBalance(page);
    // The week's change shows once the wallet is read.
    await expect
      .poll(() => page.getByTestId('wallet-chip-change').innerText())
      .toMatch(/cette sem\./);
    const changeBefore = readCoins(await page.getByTestId('wallet-chip-change').innerText());

    await openRankingPanel(page);
    await page
      .getByRole('region', { name: 'Vodu Ruzur' })
      .getByRole('button', { name: 'Voir plus' })
      .click();
    const before = await myPlace(page);

    await page.goto(`${demo.backend.url}/checkin`);
    await page.getByRole('button', { name: 'En poste' }).click();
    for (const question of QUESTIONS) {
      await page.getByRole('heading', { name: question.title }).waitFor();
      await page.getByRole('button', { name: question.answer, exact: true }).click();
    }
    await page.getByText('Enregistré').waitFor();

    // The server credits the check-in and the overlay announces it.
    const overlay = page.getByTestId('celebration-overlay');
    await overlay.waitFor({ timeout: 15_000 });
    await expect(overlay.getByTestId('celebration-amount').innerText()).resolves.toMatch(
      /\+80\s*ɱ/,
    );
    await overlay.getByText('Check-in hebdomadaire').waitFor();
    expect(await page.locator('canvas').count()).toBeGreaterThan(0); // the confetti
    await saveScreenshot(page, 'celebration-overlay');
    await closeShownOverlay(page);

    await expect.poll(() => walletBalance(page), { timeout: 15_000 }).toBe(balanceBefore + 80);
    await expect
      .poll(async () => readCoins(await page.getByTestId('wallet-chip-change').innerText()))
      .toBe(changeBefore + 80);
    expect(await page.getByTestId('wallet-chip-change').innerText()).toMatch(
      /^↗ \+\d+ cette sem\.$/,
    );

    // Once shown, the credit is gone from the wallet: a new page load announces nothing.
    await page.goto(`${demo.backend.url}/wallet`);
    await page.getByRole('heading', { name: 'Historique des transactions' }).waitFor();
    await expect
      .poll(async () => readCoins(await page.getByTestId('wallet-balance').innerText()))
      .toBe(balanceBefore + 80);
    const newest = page.getByTestId('ledger-row').first();
    await expect(newest.innerText()).resolves.toMatch(/Check-in Semaine \d+, \d{4}[\s\S]*\+80 ɱ/);
    await page.waitForTimeout(2500);
    expect(await overlaysSeen(page)).toBe(0);

    // The leaderboard follows: 80 more points, and a better place unless already first.
    await openRankingPanel(page);
    await page
      .getByRole('region', { name: 'Vodu Ruzur' })
      .getByRole('button', { name: 'Voir plus' })
      .click();
    const after = await myPlace(page);
    expect(readCoins(after.points.split(',')[0]!)).toBe(
      readCoins(before.points.split(',')[0]!) + 80,
    );
    if (before.position > 1) expect(after.position).toBeLessThan(before.position);
    await page.close();
  });

  it.each(['light', 'dark'] as const)(
    'shows the wallet, the leaderboards and the overlay in the %s theme, without serious axe findings',
    async (theme) => {
      const page = await newPage(demo.browser, { theme });
      await signIn(page, demo.backend.url, demoAccounts.admin);
      await closeCelebration(page);
      await page.goto(`${demo.backend.url}/wallet`);
      await page.getByRole('heading', { name: 'Historique des transactions' }).waitFor();
      await page.getByTestId('ledger-row').first().waitFor();
      await closeCelebration(page);
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `wallet-${theme}`);

      await openRankingPanel(page);
      await page
        .getByRole('region', { name: 'Vodu Ruzur' })
        .getByTestId('leaderboard-member')
        .first()
        .waitFor();
      expect(await seriousAccessibilityFindings(page, '[data-testid="leaderboard-panel"]')).toEqual(
        [],
      );
      await saveScreenshot(page, `leaderboards-${theme}`);
      await page
        .getByRole('region', { name: 'Vodu Ruzur' })
        .getByRole('button', { name: 'Voir plus' })
        .click();
      await page.getByText('Classement complet').waitFor();
      await saveScreenshot(page, `leaderboards-full-${theme}`);
      // An earlier month without a ranking still lets the member move on.
      await page.getByRole('button', { name: 'Retour' }).click();

      // A credit from the administration, announced live.
      await creditFromAdministration(demo.backend, 'demo-admin', 25, `e2e-${theme}`);
      const overlay = page.getByTestId('celebration-overlay');
      await overlay.getByText('Bonus').waitFor({ timeout: 15_000 });
      await expect(overlay.getByTestId('celebration-amount').innerText()).resolves.toMatch(
        /\+25\s*ɱ/,
      );
      expect(
        await seriousAccessibilityFindings(page, '[data-testid="celebration-overlay"]'),
      ).toEqual([]);
      await saveScreenshot(page, `celebration-overlay-${theme}`);
      await closeShownOverlay(page);

      const section = page.getByRole('region', { name: 'Vodu Ruzur' });
      await section.getByRole('button', { name: 'Mois suivant' }).isDisabled();
      await section.getByRole('button', { name: 'Mois précédent' }).click();
      await section.getByText('Pas encore de classement').waitFor();
      expect(await section.getByRole('button', { name: 'Mois suivant' }).isEnabled()).toBe(true);
      await page.close();
    },
    // A long journey: two screenshots per view, three axe passes and a live credit.
    120_000,
  );
});

// A live quiz from scheduling to podium: the administrator schedules it on the actions page, a
// member registers from the Jeux tab, the administrator opens the lobby early, both join it
// (paying the fee), the administrator starts, both answer every question on their own screen,
// and both see the same final ranking with the prizes paid. Screenshots of the form, the lobby, a
// question, its reveal and the results, one player in each theme.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { fillMoment } from './support/gameSchedule';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';
import { closeCelebration, dismissCelebrations } from './support/wallet';

const GAME_TIMEOUT = 300_000;

/** Answers every question it is shown with option `choice` until the results are on screen. */
async function playToResults(page: Page, choice: number, shots: string): Promise<void> {
  const answered = new Set<string>();
  let shotQuestion = false;
  let shotReveal = false;
  const results = page.getByTestId('results');
  const stage = page.getByTestId('question-stage');
  while (!(await results.isVisible())) {
    if (await stage.isVisible()) {
      const heading = await stage
        .locator('span.font-bold')
        .first()
        .innerText()
        .catch(() => '');
      const option = stage.getByRole('button').nth(choice);
      if (heading && !answered.has(heading) && (await option.isEnabled().catch(() => false))) {
        if (!shotQuestion) {
          await saveScreenshot(page, `${shots}-question`);
          shotQuestion = true;
        }
        await option.click().catch(() => undefined);
        answered.add(heading);
      }
      if (!shotReveal && (await page.getByTestId('result-card').isVisible())) {
        await saveScreenshot(page, `${shots}-reveal`);
        shotReveal = true;
      }
    }
    // A short poll: the screen moves on by itself, on the server's timing.
    await page.waitForTimeout(150);
  }
  expect(answered.size).toBeGreaterThanOrEqual(5);
}

describe('a live quiz played by two members', () => {
  const demo = useDemo();

  it(
    'is scheduled, joined, played and paid',
    async () => {
      const url = demo.backend.url;
      const admin = await newPage(demo.browser, { theme: 'dark', width: 1280, height: 820 });
      const member = await newPage(demo.browser, { theme: 'light', width: 1280, height: 820 });
      await Promise.all([
        signIn(admin, url, demoAccounts.admin),
        signIn(member, url, demoAccounts.member),
      ]);
      // The sign-in may announce last week's reward: clicked away so that it covers nothing.
      await Promise.all([closeCelebration(admin), closeCelebration(member)]);

      // The administrator schedules a quiz from the actions page.
      await admin.goto(`${url}/manager/actions`);
      await admin.getByRole('tab', { name: /Créer un Quiz/ }).click();
      const form = admin.getByRole('form', { name: 'Créer un Quiz' });
      await form.getByRole('button', { name: 'Histoire' }).click();
      await form
        .getByRole('group', { name: 'Joueurs minimum' })
        .getByRole('button', { name: '2', exact: true })
        .click();
      await form.getByText('Démarrage automatique').click();
      expect(await form.getByRole('switch', { name: /Démarrage automatique/ }).isChecked()).toBe(
        false,
      );
      // Too soon is refused before anything is created.
      const soon = new Date(Date.now() + 30_000);
      await fillMoment(form, soon);
      await form.getByRole('button', { name: 'Programmer le Quiz' }).click();
      await form.getByText('La date doit être dans au moins 1 minute.').waitFor();
      const later = new Date(Date.now() + 10 * 60_000);
      await fillMoment(form, later);
      expect(await seriousAccessibilityFindings(admin)).toEqual([]);
      await saveScreenshot(admin, 'game-schedule-form-dark');
      await form.getByRole('button', { name: 'Programmer le Quiz' }).click();
      await admin.getByText('Quiz programmé !').waitFor({ timeout: 30_000 });
      await saveScreenshot(admin, 'game-scheduled-dark');

      // The member registers from the Jeux tab.
      await member.goto(`${url}/dashboard?tab=games`);
      const card = member.getByTestId('game-card').filter({ hasText: 'Histoire' });
      await card.waitFor({ timeout: 30_000 });
      await card.click();
      await member.waitForURL((address) => address.pathname === '/game');
      const gameUrl = member.url();
      // Exactly the page's button: the Jeux tab's card, whose name ends with the same word, may
      // still be on screen while the game page loads.
      await member.getByRole('button', { name: "S'inscrire", exact: true }).click();
      await member.getByText('Vous êtes inscrit').waitFor();

      // The administrator opens the lobby early and joins; the member joins too.
      await admin.goto(gameUrl);
      await admin.getByRole('button', { name: 'Ouvrir le lobby' }).click();
      const join = (page: Page) =>
        page.getByRole('button', { name: 'Rejoindre le lobby · 20 ɱ' }).click();
      await join(admin);
      await admin.waitForURL((address) => address.pathname === '/game/play');
      await member.getByRole('button', { name: 'Rejoindre le lobby · 20 ɱ' }).waitFor();
      await join(member);
      await member.waitForURL((address) => address.pathname === '/game/play');
      await member.getByTestId('lobby-stage').waitFor();
      const start = admin.getByRole('button', { name: 'Lancer la partie' });
      await start.waitFor({ timeout: 30_000 });
      await saveScreenshot(member, 'game-lobby-light');
      await saveScreenshot(admin, 'game-lobby-dark');
      await start.click();

      // Each answers a different option, so no question gives both the same points.
      await Promise.all([
        playToResults(admin, 1, 'game-play-dark'),
        playToResults(member, 0, 'game-play-light'),
      ]);
      // Both earned a prize: a celebration announces it, clicked away before the pictures.
      for (const page of [admin, member]) {
        await page
          .getByTestId('celebration-overlay')
          .waitFor({ timeout: 10_000 })
          .catch(() => undefined);
        await dismissCelebrations(page);
      }
      expect(await seriousAccessibilityFindings(member)).toEqual([]);
      await saveScreenshot(admin, 'game-results-dark');
      await saveScreenshot(member, 'game-results-light');

      // Both see the ranking with the podium's prizes: 70 % of 2 × 20 ɱ is 28 ɱ, as 14 and 8.
      for (const page of [admin, member]) {
        const ranking = await page.getByTestId('game-ranking').innerText();
        expect([...ranking.matchAll(/\+(\d+)/g)].map((m) => Number(m[1]))).toEqual([14, 8]);
      }
      const winner = (await admin.getByText('🥇 Victoire !').isVisible()) ? admin : member;
      await winner.getByText('+14 Veraz').waitFor();
    },
    GAME_TIMEOUT,
  );
});

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { DEMO_ORG_ID, demoAccounts, runAdmin, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';

async function walletBalance(page: Page): Promise<number> {
  const text = await page.getByRole('link', { name: /portefeuille/i }).innerText();
  const match = /(-?\d[\d\s]*)\s*ɱ/.exec(text);
  if (!match) throw new Error(`no balance in the wallet chip: ${text}`);
  return Number(match[1]!.replace(/\s/g, ''));
}

/** Sends a question from the manager's actions page; returns its id once it shows in the history. */
async function sendQuestion(manager: Page, url: string, question: string, rating = false) {
  await manager.goto(`${url}/manager/actions`);
  await manager.getByRole('textbox', { name: 'Question' }).fill(question);
  if (rating) await manager.getByRole('button', { name: 'Note 1 à 5' }).click();
  await manager.getByRole('button', { name: 'Envoyer la question' }).click();
  await manager.getByText('Question envoyée !').waitFor();
  const row = manager.getByTestId('flash-result').filter({ hasText: question });
  await row.waitFor();
  return { row, id: (await row.getAttribute('data-poll-id'))! };
}

describe('flash mood journey', () => {
  const demo = useDemo();

  it(
    'a manager sends a flash mood; the member sees it live, answers, earns 20 ɱ; another closes at its time',
    async () => {
      const url = demo.backend.url;
      const member = await newPage(demo.browser);
      await signIn(member, url, demoAccounts.member);
      // The flash card shows once this week's check-in is done.
      await member.goto(`${url}/checkin`);
      await member.getByRole('button', { name: 'En congé' }).click();
      await member.getByRole('heading', { name: 'Profitez bien !' }).waitFor();
      await member.goto(`${url}/dashboard`);
      // The demo organisation's running flash mood comes first; answering it shows the mood view.
      await member.getByTestId('flash-mood-card').getByRole('button', { name: 'Non' }).click();
      await member.getByTestId('mood-view').waitFor();
      const before = await walletBalance(member);

      const manager = await newPage(demo.browser);
      await signIn(manager, url, demoAccounts.manager);
      const first = await sendQuestion(
        manager,
        url,
        'Le nouveau planning des astreintes vous convient-il ?',
      );

      // Live: the member's open dashboard shows the card without a reload.
      const card = member.getByTestId('flash-mood-card');
      await card.getByText('Le nouveau planning des astreintes vous convient-il ?').waitFor();
      await card.getByText('Julien Bernard').waitFor();
      await saveScreenshot(member, 'flash-card');
      await card.getByRole('button', { name: 'Oui' }).click();
      await member.getByText('+20 Veraz').waitFor();
      await member.getByText('Récompense ZerezUzor').waitFor();
      await member.waitForFunction((expected) => {
        const chip = [...document.querySelectorAll('a[href="/wallet"]')][0]?.textContent ?? '';
        return chip.replace(/\s/g, '').includes(`${expected}ɱ`);
      }, before + 20);
      expect(await walletBalance(member)).toBe(before + 20);
      // Then the mood view again: the poll is answered.
      await member.getByTestId('mood-view').waitFor();
      await expect(member.getByTestId('flash-mood-card').count()).resolves.toBe(0);

      // The manager reads counts, live.
      await manager.getByRole('tab', { name: 'Historique' }).click();
      await first.row.getByText('100% Oui').waitFor();
      await first.row.getByText(/^de participation \(1\//).waitFor();

      // A second question reaches the member; its end is brought forward and the card leaves at
      // that time, without a reload.
      const second = await sendQuestion(manager, url, 'Notez la réunion de lundi', true);
      await card.getByText('Notez la réunion de lundi').waitFor();
      await card.getByText('Donnez une note de 1 à 5').waitFor();
      await runAdmin(demo.backend.dataDir, [
        'flash',
        'end',
        '--org',
        DEMO_ORG_ID,
        '--poll',
        second.id,
        '--in',
        '3',
      ]);
      const sentAt = Date.now();
      await member.getByTestId('mood-view').waitFor({ timeout: 15_000 });
      expect(Date.now() - sentAt).toBeGreaterThan(1_500);
      await manager.getByRole('tab', { name: 'Historique' }).click();
      // Closed by the backend at its end, it moves to the ended polls.
      await manager.getByRole('button', { name: /^Terminés \(/ }).click();
      await second.row.getByText('Terminé').waitFor({ timeout: 15_000 });
    },
    // Two members' windows, two polls and a timed close: about 50 s on an idle machine.
    120_000,
  );
});

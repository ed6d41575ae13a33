// Weekly games: the demo's Friday quiz is listed on the actions page and its game is on the Jeux
// tab from the server's first start; the administrator files a weekly quiz from the actions page,
// sees its card marked as recurring on the Jeux tab, then stops the schedule.
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { fillMoment, pad } from './support/gameSchedule';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';
import { closeCelebration } from './support/wallet';

const WEEKDAYS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'];

/** "Tous les lundis à 18h30": how the page says a weekly moment, in the browser's local time. */
function everyWeek(at: Date): string {
  const minutes = at.getMinutes() ? pad(at.getMinutes()) : '';
  return `Tous les ${WEEKDAYS[at.getDay()]}s à ${at.getHours()}h${minutes}`;
}

describe('weekly games', () => {
  const demo = useDemo();

  it('are filed from the actions page, shown on the Jeux tab and stopped', async () => {
    const url = demo.backend.url;
    const admin = await newPage(demo.browser, { theme: 'dark', width: 1280, height: 900 });
    await signIn(admin, url, demoAccounts.admin);
    await closeCelebration(admin);

    // The demo's quiz every Friday at 12:30 (UTC, as the backend keeps times).
    const friday = new Date();
    friday.setUTCHours(12, 30, 0, 0);
    friday.setUTCDate(friday.getUTCDate() + ((5 - friday.getUTCDay() + 7) % 7));
    await admin.goto(`${url}/manager/actions`);
    await admin.getByRole('tab', { name: /Créer un Quiz/ }).click();
    const weeklyGames = admin.getByTestId('weekly-game');
    const demoQuiz = weeklyGames.filter({ hasText: 'Culture générale' });
    await demoQuiz.waitFor({ timeout: 30_000 });
    expect(await demoQuiz.innerText()).toContain(everyWeek(friday));

    // A quiz on Tech two days from now at 18:30, every week.
    const first = new Date(Date.now() + 2 * 86_400_000);
    first.setHours(18, 30, 0, 0);
    const form = admin.getByRole('form', { name: 'Créer un Quiz' });
    await form.getByRole('button', { name: 'Tech' }).click();
    await fillMoment(form, first);
    const repeat = form.getByRole('switch', { name: /Répéter chaque semaine/ });
    expect(await repeat.isChecked()).toBe(false);
    await form.getByText('Répéter chaque semaine').click();
    expect(await repeat.isChecked()).toBe(true);
    await form
      .getByText(`Un nouveau jeu sera programmé chaque ${WEEKDAYS[first.getDay()]} à 18h30.`)
      .waitFor();
    expect(await seriousAccessibilityFindings(admin)).toEqual([]);
    await saveScreenshot(admin, 'game-schedule-weekly-dark');
    await form.getByRole('button', { name: 'Programmer le Quiz' }).click();
    await admin.getByText('Quiz programmé !').waitFor({ timeout: 30_000 });
    const techQuiz = weeklyGames.filter({ hasText: 'Quiz — Tech' });
    await techQuiz.waitFor();
    expect(await techQuiz.innerText()).toContain(everyWeek(first));
    await saveScreenshot(admin, 'weekly-games-dark');

    // On the Jeux tab: the new game and the demo's Friday game, both marked as weekly.
    await admin.goto(`${url}/dashboard?tab=games`);
    const techCard = admin.getByTestId('game-card').filter({ hasText: 'Tech' });
    await techCard.waitFor({ timeout: 30_000 });
    expect(await techCard.innerText()).toContain(`↻ ${everyWeek(first)}`);
    await admin
      .getByTestId('game-card')
      .filter({ hasText: `↻ ${everyWeek(friday)}` })
      .waitFor();

    // Stopping it, after confirmation: the demo's schedule stays.
    await admin.goto(`${url}/manager/actions`);
    await admin.getByRole('tab', { name: /Créer un Quiz/ }).click();
    await techQuiz.getByRole('button', { name: 'Arrêter' }).click();
    const dialog = admin.getByRole('dialog', { name: 'Arrêter ce jeu hebdomadaire ?' });
    await dialog.getByRole('button', { name: 'Arrêter le jeu' }).click();
    await dialog.waitFor({ state: 'detached' });
    await techQuiz.waitFor({ state: 'detached' });
    expect(await demoQuiz.count()).toBe(1);
    await admin.close();
  }, 120_000);
});

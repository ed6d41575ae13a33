import { describe, expect, it } from 'vitest';

import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, pathOf, signIn } from './support/session';
import { walletBalance } from './support/wallet';

/** "Semaine N, YYYY" for the ISO week of today's local date (weeks from Monday, Thursday rule). */
function currentWeekLabel(today = new Date()): string {
  const thursday = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  thursday.setDate(thursday.getDate() + 3 - ((thursday.getDay() + 6) % 7));
  const firstOfYear = new Date(thursday.getFullYear(), 0, 1);
  const dayOfYear = Math.round((thursday.getTime() - firstOfYear.getTime()) / 86_400_000);
  return `Semaine ${Math.floor(dayOfYear / 7) + 1}, ${thursday.getFullYear()}`;
}

// The answers of the journey: their mean is 4.0, which reads "Très bien !".
const QUESTIONS = [
  { title: 'Comment te sens-tu face à ta charge ?', answer: "Très à l'aise", value: 5 },
  { title: 'Comment vis-tu le travail en équipe ?', answer: 'Bien', value: 4 },
  { title: 'Te sens-tu accompagné(e) ?', answer: 'Oui', value: 4 },
  { title: 'As-tu envie de donner le meilleur ?', answer: 'Moyennement', value: 3 },
  { title: 'Sais-tu où tu vas ?', answer: 'Oui', value: 4 },
];

describe('weekly check-in journey of the demo member', () => {
  const demo = useDemo();

  it('checks in through every step, sees the result, the reward and the week in the history; another tab sees the week done', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.getByRole('link', { name: 'Mon portefeuille' }).waitFor();
    const balanceBefore = await walletBalance(page);

    // A second tab of the same session stays open on the first step meanwhile.
    const otherTab = await page.context().newPage();
    await otherTab.goto(`${demo.backend.url}/checkin`);
    await otherTab.getByRole('heading', { name: 'Comment se passe ta semaine ?' }).waitFor();

    await page.goto(`${demo.backend.url}/checkin`);
    await page.getByRole('heading', { name: 'Comment se passe ta semaine ?' }).waitFor();
    await page.getByText('Sélectionnez votre situation').waitFor();
    await page.getByRole('button', { name: 'En poste' }).click();

    for (const [index, question] of QUESTIONS.entries()) {
      await page.getByRole('heading', { name: question.title }).waitFor();
      await page.getByText('Sélectionnez une réponse pour continuer').waitFor();
      if (index === 1) {
        // Going back shows the previous answer still chosen.
        await page.getByRole('button', { name: 'Étape précédente' }).click();
        await page.getByRole('heading', { name: QUESTIONS[0]!.title }).waitFor();
        const previous = page.getByRole('button', { name: QUESTIONS[0]!.answer, exact: true });
        await expect(previous.getAttribute('aria-pressed')).resolves.toBe('true');
        await previous.click();
        await page.getByRole('heading', { name: question.title }).waitFor();
      }
      await page.getByRole('button', { name: question.answer, exact: true }).click();
    }

    await page.getByRole('heading', { name: 'Très bien !' }).waitFor();
    await page.getByText('Enregistré').waitFor();
    await page.getByRole('main').getByText('+80 ɱ').waitFor();
    await page.getByText('4.0', { exact: true }).waitFor();
    await page.getByRole('heading', { name: 'Vos scores' }).waitFor();
    const scores = await page.locator('dl > div').allInnerTexts();
    expect(scores.map((row) => row.replace(/\s+/g, ' ').trim())).toEqual([
      'Charge de travail 5',
      'Collaboration 4',
      'Management 4',
      'Engagement 3',
      'Clarte & Autonomie 4',
    ]);
    await saveScreenshot(page, 'checkin-result');

    // The reward is credited by the server and reaches the wallet chip live.
    await expect.poll(() => walletBalance(page), { timeout: 15_000 }).toBe(balanceBefore + 80);

    // The other tab learns that the week is done without a reload, and nothing more is credited.
    await otherTab.getByRole('heading', { name: 'Déjà fait cette semaine' }).waitFor();
    await otherTab.close();
    expect(await walletBalance(page)).toBe(balanceBefore + 80);

    await page.getByRole('button', { name: 'Fermer' }).click();
    await page.waitForURL((url) => url.pathname === '/dashboard');

    await page.goto(`${demo.backend.url}/history`);
    await page.getByRole('heading', { name: 'Historique des check-ins' }).waitFor();
    // The page's own cards, not the wall panel's.
    const history = page.getByRole('main');
    const week = history.getByRole('article').filter({ hasText: currentWeekLabel() });
    await week.waitFor();
    await expect(week.getByTestId('history-score').innerText()).resolves.toBe('4.0');
    await expect(week.getAttribute('data-tone')).resolves.toBe('green');
    const newest = await history.getByRole('article').first().innerText();
    expect(newest).toContain(currentWeekLabel());
    await saveScreenshot(page, 'history');

    await page.goto(`${demo.backend.url}/checkin`);
    await page.getByRole('heading', { name: 'Déjà fait cette semaine' }).waitFor();
    await page.getByText(`Check-in complété pour ${currentWeekLabel()}. Score : 4.0/5`).waitFor();
    expect(pathOf(page)).toBe('/checkin');
    await page.close();
  });
});

// The demo member's games: the Jeux tab lists the 80s blind test to come (drawn when the server
// started), its page shows the registration and the prize card, and the finished quiz shows its
// winner and full ranking with the coins paid; screenshots in both themes.
import { describe, expect, it } from 'vitest';

import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';

describe('games of the demo member', () => {
  const demo = useDemo();

  it.each([
    ['light', { theme: 'light' as const, width: 1280, height: 820 }],
    ['dark', { theme: 'dark' as const, width: 1280, height: 820 }],
  ])('Jeux tab, a game to come and a finished quiz (%s)', async (theme, options) => {
    const page = await newPage(demo.browser, options);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.goto(`${demo.backend.url}/dashboard?tab=games`);
    const card = page.getByTestId('game-card').filter({ hasText: 'Années 80' });
    await card.waitFor({ timeout: 30_000 });
    // The member's registration arrives with its own snapshot, after the card.
    await expect.poll(() => card.innerText(), { timeout: 15_000 }).toContain('Inscrit');
    await saveScreenshot(page, `games-tab-${theme}`);

    await card.click();
    await page.waitForURL((url) => url.pathname === '/game');
    await page.getByText('Vous êtes inscrit').waitFor();
    const prize = await page.getByTestId('prize-card').innerText();
    // 4 players at 20 ɱ: 56 ɱ shared, 28 ɱ for the first.
    expect(prize).toContain('Mise 20 ɱ · Gain minimum 28 ɱ');
    await saveScreenshot(page, `game-upcoming-${theme}`);

    await page.goto(`${demo.backend.url}/game?id=demo-game-quiz-culture`);
    await page.getByTestId('winner-card').getByText('Eva Guérin').waitFor();
    await page.getByRole('button', { name: 'Classement complet' }).click();
    const ranking = await page.getByTestId('game-ranking').innerText();
    // 8 players at 20 ɱ: 112 ɱ shared as 56, 33 and 23.
    expect(ranking).toContain('+56');
    expect(ranking).toContain('+33');
    expect(ranking).toContain('+23');
    expect(ranking).toContain('Vous');
    await saveScreenshot(page, `game-finished-${theme}`);
    await page.close();
  });
});

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';
import { closeCelebration } from './support/wallet';

const SIDEBAR_WIDTH = 72;

async function wallWidth(page: Page): Promise<number> {
  const box = await page.getByTestId('wall-panel').boundingBox();
  return box?.width ?? Number.NaN;
}

/**
 * Drags the divider by `dx` pixels in several moves, as a hand would. The frame takes its reference
 * point from the first move after the press, so that first move is a single pixel.
 */
async function dragDivider(page: Page, dx: number): Promise<void> {
  const box = await page.getByTestId('wall-divider').boundingBox();
  if (!box) throw new Error('no divider');
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 1, y);
  await page.mouse.move(x + 1 + dx / 2, y, { steps: 4 });
  await page.mouse.move(x + 1 + dx, y, { steps: 4 });
  await page.mouse.up();
}

describe('member frame (demo organisation)', () => {
  const demo = useDemo();

  it('stops the wall-panel divider at 420 px and at 320 px in a 1200 px window', async () => {
    const page = await newPage(demo.browser, { width: 1200, height: 800 });
    await signIn(page, demo.backend.url, demoAccounts.member);
    await closeCelebration(page);
    const divider = page.getByTestId('wall-divider');
    await divider.waitFor();
    expect(await wallWidth(page)).toBe(340);

    await dragDivider(page, 600);
    expect(await wallWidth(page)).toBe(420);
    expect((await divider.boundingBox())?.x).toBe(SIDEBAR_WIDTH + 420);

    await dragDivider(page, -600);
    expect(await wallWidth(page)).toBe(320);
    await expect(divider.getAttribute('aria-valuenow')).resolves.toBe('320');

    await dragDivider(page, 50);
    expect(await wallWidth(page)).toBe(370);
    await page.close();
  });

  it('keeps the chosen theme for a signed-in member across a reload and across windows', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.getByTestId('wall-panel').waitFor();
    await expect(page.evaluate(() => document.documentElement.className)).resolves.toBe('dark');
    await page.evaluate(() => localStorage.setItem('theme', 'light'));
    await page.reload();
    await page.getByTestId('wall-panel').waitFor();
    await expect(page.evaluate(() => document.documentElement.className)).resolves.toBe('light');

    // Another window of the same profile follows a change made in this one.
    const other = await page.context().newPage();
    await other.goto(`${demo.backend.url}/history`);
    await other.getByTestId('wall-panel').waitFor();
    await page.evaluate(() => localStorage.setItem('theme', 'dark'));
    await other.waitForFunction(() => document.documentElement.className === 'dark');
    await other.close();
    await page.close();
  });

  it.each(['dark', 'light'] as const)(
    'renders the sign-in page, the employee frame and the manager frame in the %s theme',
    async (theme) => {
      const page = await newPage(demo.browser, { theme });
      await page.goto(`${demo.backend.url}/login`);
      await page.getByRole('heading', { name: 'Bienvenue !' }).waitFor();
      await saveScreenshot(page, `login-${theme}`);

      await signIn(page, demo.backend.url, demoAccounts.admin);
      await page.getByTestId('wall-panel').waitFor();
      await expect(page.evaluate(() => document.documentElement.className)).resolves.toBe(theme);
      await saveScreenshot(page, `employee-${theme}`);

      await page.getByRole('button', { name: 'Manager' }).click();
      await page.waitForURL((url) => url.pathname === '/manager/live');
      await page.locator('[data-frame="manager"]').waitFor();
      await saveScreenshot(page, `manager-${theme}`);
      await page.close();
    },
  );
});

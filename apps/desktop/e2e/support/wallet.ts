// Reading coins off the member frame.
import type { Page } from 'playwright-core';

/** A number written with French digit grouping ("1 060"). */
export function readCoins(text: string): number {
  const match = /(-?[\d\s\u202f\u00a0]*\d)/.exec(text);
  if (!match) throw new Error(`no amount in: ${text}`);
  return Number(match[1]!.replace(/[\s\u202f\u00a0]/g, ''));
}

/** The balance the top bar's wallet chip shows. */
export async function walletBalance(page: Page): Promise<number> {
  return readCoins(await page.getByTestId('wallet-chip-balance').innerText());
}

/**
 * Closes the announcement a sign-in may bring (last week's reward), so that it covers nothing. The
 * overlay shows a credit with the wallet's first snapshot, the one the chip's balance comes from.
 */
export async function closeCelebration(page: Page): Promise<void> {
  await page.getByTestId('wallet-chip-balance').waitFor();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  await dismissCelebrations(page);
}

/** Clicks away every celebration overlay on the page, then waits for the confetti to settle. */
export async function dismissCelebrations(page: Page): Promise<void> {
  const overlay = page.getByTestId('celebration-overlay');
  // The overlay is drawn anew when another credit joins the announcement while it shows: click
  // whichever one is there until none is left.
  for (let attempt = 0; attempt < 5 && (await overlay.count()) > 0; attempt++) {
    await overlay.click({ timeout: 5_000 }).catch(() => undefined);
    await overlay.waitFor({ state: 'detached', timeout: 5_000 }).catch(() => undefined);
  }
  await overlay.waitFor({ state: 'detached' });
  // The confetti's canvas goes once the last particle fell.
  await page.waitForFunction(() => document.querySelectorAll('canvas').length === 0, undefined, {
    timeout: 15_000,
  });
}

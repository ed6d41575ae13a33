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

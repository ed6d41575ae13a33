import { describe, expect, it } from 'vitest';

import { walletChipText } from './walletChip';

describe('walletChipText', () => {
  it.each([
    [12345, 80, '12 345 ɱ', '↗ +80 cette sem.', 'up'],
    [0, -25, '0 ɱ', '↘ -25 cette sem.', 'down'],
    [undefined, 0, '0 ɱ', '0 cette sem.', 'flat'],
    [40, null, '40 ɱ', '', 'flat'], // the wallet not loaded yet
  ] as const)('balance %s, change %s', (balance, change, shown, caption, tone) => {
    const text = walletChipText(balance, change);
    // French grouping uses a narrow no-break space.
    expect(text.balance.replace(/\s/g, ' ')).toBe(shown);
    expect(text.change).toBe(caption);
    expect(text.tone).toBe(tone);
  });
});

import { describe, expect, it } from 'vitest';

import { calculatePrizes, entryFeeOf } from './prizes';

// The same table as the backend's prizes test.
const cases: [players: number, fee: number, first: number, second: number, third: number][] = [
  [0, 20, 0, 0, 0],
  [1, 20, 7, 4, 3],
  [2, 20, 14, 8, 6],
  [6, 20, 42, 25, 17],
  [7, 20, 49, 29, 20],
  [9, 20, 63, 37, 26],
  [10, 20, 70, 42, 28],
  [3, 7, 7, 4, 3],
  [13, 15, 68, 40, 28],
  [1000, 20, 7000, 4200, 2800],
  [1001, 33, 11561, 6936, 4626],
];

describe('calculatePrizes', () => {
  it.each(cases)('%i players × %i ɱ', (players, fee, first, second, third) => {
    const prizes = calculatePrizes(players, fee);
    expect([prizes.first, prizes.second, prizes.third]).toEqual([first, second, third]);
    expect(prizes.first + prizes.second + prizes.third).toBe(prizes.distributed);
  });

  it('shares exactly 70 % rounded down for every pot, where a floating floor falls short', () => {
    let floatShort = 0;
    for (let players = 0; players <= 2000; players += 1) {
      for (const fee of [1, 5, 10, 20, 25, 50]) {
        const { pot, distributed } = calculatePrizes(players, fee);
        expect(10 * distributed).toBeLessThanOrEqual(7 * pot);
        expect(7 * pot).toBeLessThan(10 * (distributed + 1));
        if (Math.floor(pot * 0.7) < distributed) floatShort += 1;
      }
    }
    expect(floatShort).toBeGreaterThan(0);
  });

  it('takes the quiz fee when the game sets one', () => {
    expect(entryFeeOf({})).toBe(20);
    expect(entryFeeOf({ quizConfig: { entryFee: 15 } })).toBe(15);
    expect(entryFeeOf({ quizConfig: { entryFee: 'free' } })).toBe(20);
  });
});

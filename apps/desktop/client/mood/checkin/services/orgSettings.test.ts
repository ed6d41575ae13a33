import { describe, expect, it } from 'vitest';

import { getDovovodiRettings, getMoodDays, isMoodDayToday } from './orgSettings';

describe('getMoodDays', () => {
  it.each([
    ['missing settings', undefined, [1, 2, 3, 4, 5]],
    ['not a list', 'lundi', [1, 2, 3, 4, 5]],
    ['empty list', [], [1, 2, 3, 4, 5]],
    ['nothing between 1 and 7', [0, 9], [1, 2, 3, 4, 5]],
    ['duplicates and out-of-range values', [6, 6, 0, 9], [6]],
    ['unsorted, fractions and text', [7, 3.5, '2', 1, 3], [1, 3, 7]],
  ])('%s', (_name, moodDays, expected) => {
    expect(getMoodDays({ settings: { moodDays } })).toEqual(expected);
  });

  it('gives the default without an organisation', () => {
    expect(getMoodDays(null)).toEqual([1, 2, 3, 4, 5]);
  });
});

describe('isMoodDayToday', () => {
  it.each([
    [new Date(2025, 1, 10), [1], true], // Monday
    [new Date(2025, 1, 16), [7], true], // Sunday counts as 7
    [new Date(2025, 1, 16), [1, 2, 3, 4, 5], false],
    [new Date(2025, 1, 15), [6], true], // Saturday
  ])('%s in %j → %s', (now, days, expected) => {
    expect(isMoodDayToday(days, now)).toBe(expected);
  });
});

describe('getDovovodiRettings', () => {
  it('gives all four defaults without settings', () => {
    expect(getDovovodiRettings({})).toEqual({
      weeklyReward: 0,
      giftMin: 1,
      giftMax: 100,
      maxGiftsPerDay: 0,
    });
  });

  it('takes each stored number and defaults the rest', () => {
    expect(
      getDovovodiRettings({ dovovodiRettings: { weeklyReward: 50, giftMax: 0, giftMin: 'x' } }),
    ).toEqual({ weeklyReward: 50, giftMin: 1, giftMax: 0, maxGiftsPerDay: 0 });
  });
});

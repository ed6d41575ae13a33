import { describe, expect, it } from 'vitest';

import { readFlashMood } from './flashModel';
import { participation, ratingMean, meanTone, timeLeft, yesNoShares } from './flashResults';

describe('flash mood results', () => {
  it('3 yes, 1 no and no "no opinion" read 75% Oui', () => {
    const poll = readFlashMood('p', { yesCount: 3, noCount: 1, responseCount: 4, targetCount: 0 });
    expect(yesNoShares(poll)).toEqual({ yes: 75, no: 25 });
    expect(participation(poll)).toBe(0);
  });

  it('rounds participation and gives the mean mark its tone', () => {
    const poll = readFlashMood('p', {
      responseCount: 7,
      targetCount: 9,
      ratingCount: 4,
      ratingSum: 13,
    });
    expect(participation(poll)).toBe(78);
    expect(ratingMean(poll)).toBe(3.25);
    expect([3.5, 3.25, 2.4].map(meanTone)).toEqual(['good', 'warning', 'alert']);
  });

  it.each<[number, string]>([
    [26 * 60 + 5, '1j 2h'],
    [3 * 60 + 5, '3h05'],
    [59, '59 min'],
    [0, ''],
    [-5, ''],
  ])('%i minutes left read "%s"', (minutes, text) => {
    const now = new Date('2026-12-16T10:00:00Z');
    expect(timeLeft(new Date(now.getTime() + minutes * 60_000), now)).toBe(text);
  });
});

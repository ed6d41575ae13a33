import { describe, expect, it } from 'vitest';

import { nextScheduleMoment, readGameSchedule, weeklyHint } from './gameSchedules';

describe('weekly game schedules', () => {
  // Friday 18 December 2026, 10:00 UTC.
  const now = new Date(Date.UTC(2026, 11, 18, 10, 0));
  const friday1230 = readGameSchedule('s', {
    gameType: 'livequiz',
    theme: 'Culture générale',
    weekday: 5,
    hour: 12,
    minute: 30,
    active: true,
  });

  it.each([
    ['later the same day', now, Date.UTC(2026, 11, 18, 12, 30)],
    [
      'at the very moment: next week',
      new Date(Date.UTC(2026, 11, 18, 12, 30)),
      Date.UTC(2026, 11, 25, 12, 30),
    ],
    [
      'the day after: next week',
      new Date(Date.UTC(2026, 11, 19, 9, 0)),
      Date.UTC(2026, 11, 25, 12, 30),
    ],
    ['across the new year', new Date(Date.UTC(2026, 11, 26, 0, 0)), Date.UTC(2027, 0, 1, 12, 30)],
  ])('plays next %s', (_, from, expected) => {
    expect(nextScheduleMoment(friday1230, from).getTime()).toBe(expected);
  });

  it('tells the form which weekday and time repeat', () => {
    expect(weeklyHint(new Date(2026, 11, 21, 18, 30))).toBe(
      'Un nouveau jeu sera programmé chaque lundi à 18h30.',
    );
    expect(weeklyHint(new Date(2026, 11, 20, 9, 0))).toBe(
      'Un nouveau jeu sera programmé chaque dimanche à 09h00.',
    );
    expect(weeklyHint(null)).toBe('Un nouveau jeu sera programmé chaque semaine.');
  });
});

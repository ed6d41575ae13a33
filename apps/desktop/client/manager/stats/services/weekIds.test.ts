import { describe, expect, it } from 'vitest';

import { formatWeekLabel, getCurrentWeekId, getPreviousWeekId, getWeekDateRange } from './weekIds';

describe('week identifiers', () => {
  it.each([
    ['2025-W10', '2025-W09'],
    ['2021-W01', '2020-W53'],
    ['2025-W01', '2024-W52'],
    ['2025-13', '2025-13'],
  ])('the week before %s is %s', (week, previous) => {
    expect(getPreviousWeekId(week)).toBe(previous);
  });

  it.each([
    [new Date(2024, 11, 30, 9), '2025-W01'],
    [new Date(2021, 0, 3, 23, 30), '2020-W53'],
    [new Date(2025, 1, 10, 0, 30), '2025-W07'],
  ])('the local date %s lies in %s', (date, week) => {
    expect(getCurrentWeekId(date)).toBe(week);
  });

  it('labels and dates', () => {
    expect(formatWeekLabel('2025-W07')).toBe('Semaine 7, 2025');
    expect(formatWeekLabel('2025-13')).toBe('2025-13');
    const range = getWeekDateRange('2025-W01');
    expect(range?.start.toISOString().slice(0, 10)).toBe('2024-12-30');
    expect(range?.end.toISOString().slice(0, 10)).toBe('2025-01-05');
    expect(getWeekDateRange('nope')).toBeNull();
  });
});

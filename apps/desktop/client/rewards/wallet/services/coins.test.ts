import { describe, expect, it } from 'vitest';

import { isoWeekKey, weeklyChange } from './coins';

describe('weekly change', () => {
  const wednesday = new Date('2025-02-19T12:00:00Z');
  it.each([
    ['this week', { week: '2025-W08', amount: 80 }, 80],
    ['this week, spent', { week: '2025-W08', amount: -15 }, -15],
    ['a past week', { week: '2025-W07', amount: 80 }, 0],
    ['no record', undefined, 0],
  ])('%s', (_name, record, expected) => {
    expect(weeklyChange(record, wednesday)).toBe(expected);
  });

  it.each([
    ['2025-02-17T00:00:00Z', '2025-W08'],
    ['2025-02-23T23:59:59Z', '2025-W08'],
    ['2024-12-30T10:00:00Z', '2025-W01'],
    ['2021-01-03T10:00:00Z', '2020-W53'],
  ])('%s is in %s', (date, key) => {
    expect(isoWeekKey(new Date(date))).toBe(key);
  });
});

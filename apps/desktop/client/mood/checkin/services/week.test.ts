import { afterAll, describe, expect, it } from 'vitest';

import { formatWeekKey, getWeekInfo } from './week';

const originalZone = process.env.TZ;
afterAll(() => {
  if (originalZone === undefined) delete process.env.TZ;
  else process.env.TZ = originalZone;
});

/** A local date and time; month is 1-based. */
const local = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min);

describe('getWeekInfo on the local date', () => {
  it.each([
    // [local date, week key, Monday of that week]
    [local(2020, 12, 31), '2020-W53', '2020-12-28'],
    [local(2021, 1, 1), '2020-W53', '2020-12-28'],
    [local(2021, 1, 3, 23, 59), '2020-W53', '2020-12-28'],
    [local(2021, 1, 4, 0, 0), '2021-W01', '2021-01-04'],
    [local(2022, 1, 2), '2021-W52', '2021-12-27'],
    [local(2023, 1, 1), '2022-W52', '2022-12-26'],
    [local(2023, 1, 2), '2023-W01', '2023-01-02'],
    [local(2024, 12, 29), '2024-W52', '2024-12-23'],
    [local(2024, 12, 30, 0, 0), '2025-W01', '2024-12-30'],
    [local(2024, 12, 31), '2025-W01', '2024-12-30'],
    [local(2025, 2, 14), '2025-W07', '2025-02-10'],
    [local(2025, 12, 29), '2026-W01', '2025-12-29'],
    [local(2026, 1, 1), '2026-W01', '2025-12-29'],
    [local(2026, 12, 31), '2026-W53', '2026-12-28'],
    [local(2027, 1, 3), '2026-W53', '2026-12-28'],
    [local(2027, 1, 4), '2027-W01', '2027-01-04'],
    [local(2016, 2, 29), '2016-W09', '2016-02-29'],
  ])('%s → %s', (instant, weekKey, monday) => {
    const info = getWeekInfo(instant);
    expect(info.weekKey).toBe(weekKey);
    expect(info.year).toBe(Number(weekKey.slice(0, 4)));
    expect(info.week).toBe(Number(weekKey.slice(6)));
    expect(info.weekStart.toISOString()).toBe(`${monday}T00:00:00.000Z`);
    const sunday = new Date(info.weekStart.getTime() + 6 * 86_400_000);
    expect(info.weekEnd.toISOString()).toBe(`${sunday.toISOString().slice(0, 10)}T23:59:59.999Z`);
  });

  it.each([
    // An instant whose UTC date and local date fall in different ISO weeks.
    ['Pacific/Auckland', '2025-12-28T11:30:00Z', '2026-W01', '2025-12-29'], // Monday 00:30 local
    ['America/Los_Angeles', '2021-01-04T05:00:00Z', '2020-W53', '2020-12-28'], // Sunday 21:00 local
    ['Europe/Paris', '2024-12-29T23:30:00Z', '2025-W01', '2024-12-30'], // Monday 00:30 local
  ])('in %s, %s is in %s', (zone, iso, weekKey, monday) => {
    process.env.TZ = zone;
    const info = getWeekInfo(new Date(iso));
    expect(info.weekKey).toBe(weekKey);
    expect(info.weekStart.toISOString()).toBe(`${monday}T00:00:00.000Z`);
  });

  it('keeps Monday as the first day across a daylight-saving change', () => {
    process.env.TZ = 'Europe/Paris';
    // Sunday 30 March 2025 is 23 hours long in Paris.
    expect(getWeekInfo(local(2025, 3, 30, 23, 30)).weekKey).toBe('2025-W13');
    expect(getWeekInfo(local(2025, 3, 31, 0, 30)).weekKey).toBe('2025-W14');
  });
});

describe('formatWeekKey', () => {
  it.each([
    ['2025-W03', 'Semaine 3, 2025'],
    ['2020-W53', 'Semaine 53, 2020'],
    ['2025-W10', 'Semaine 10, 2025'],
    ['2025-03', '2025-03'],
    ['', ''],
    ['semaine', 'semaine'],
  ])('%j → %j', (key, label) => {
    expect(formatWeekKey(key)).toBe(label);
  });
});

import { describe, expect, it } from 'vitest';

import type { Checkin } from '../../checkin/services/checkinModel';
import {
  deltaChip,
  dimensionWeeklySeries,
  formatMoodValue,
  globalWeeklySeries,
  mondayKey,
} from './moodSeries';

let serial = 0;
const checkin = (
  weekStart: string,
  status: string,
  score?: number,
  answers?: Record<string, number>,
): Checkin => ({
  id: `c${serial++}`,
  weekKey: '',
  weekStart: new Date(`${weekStart}T00:00:00Z`),
  submittedAt: new Date(`${weekStart}T09:00:00Z`),
  status,
  ...(score !== undefined ? { score } : {}),
  ...(answers ? { answers } : {}),
});

describe('global weekly series', () => {
  it.each<[string, Checkin[], (number | null)[], number | null, number | null]>([
    [
      'two rising weeks',
      [checkin('2026-01-12', 'working', 3.9), checkin('2026-01-05', 'working', 3.4)],
      [3.4, 3.9],
      3.9,
      0.5,
    ],
    [
      'a stable pair',
      [checkin('2026-01-05', 'working', 3.9), checkin('2026-01-12', 'working', 3.9)],
      [3.9, 3.9],
      3.9,
      0,
    ],
    [
      'a sick week between two working weeks takes the earlier value',
      [
        checkin('2026-01-19', 'working', 4),
        checkin('2026-01-12', 'sick'),
        checkin('2026-01-05', 'working', 3),
      ],
      [3, 3, 4],
      4,
      1,
    ],
    ['a first-ever sick week sits at 2.5', [checkin('2026-01-05', 'sick')], [2.5], 2.5, null],
    ['one week only', [checkin('2026-01-05', 'working', 3.6)], [3.6], 3.6, null],
    [
      'scores are clamped and averaged to two decimals within a week',
      [checkin('2026-01-07', 'working', 7), checkin('2026-01-05', 'working', 3.333)],
      [4.17],
      4.17,
      null,
    ],
    ['no check-in at all', [], [], null, null],
  ])('%s', (_name, checkins, avgs, current, delta) => {
    const series = globalWeeklySeries(checkins);
    expect(series.points.map((p) => p.avg)).toEqual(avgs);
    expect(series.currentWeekAvg).toBe(current);
    expect(series.delta).toBe(delta);
  });

  it('groups by the Monday in UTC and keeps the first status met for the week', () => {
    const series = globalWeeklySeries([
      checkin('2026-01-07', 'on_leave'),
      checkin('2026-01-05', 'working', 4),
    ]);
    expect(series.points).toEqual([{ weekStart: '2026-01-05', status: 'on_leave', avg: 4 }]);
    expect(mondayKey(new Date('2026-01-11T23:30:00Z'))).toBe('2026-01-05');
  });
});

describe('dimension weekly series', () => {
  it('plots the plain mean of the working answers per week, oldest first', () => {
    const series = dimensionWeeklySeries(
      [
        checkin('2026-01-12', 'working', 3, { management: 2 }),
        checkin('2026-01-05', 'working', 4, { management: 5 }),
        checkin('2026-01-05', 'working', 4, { management: 4 }),
        checkin('2026-01-19', 'sick'),
        checkin('2026-01-26', 'working', 3, { charge: 3 }),
      ],
      'management',
    );
    expect(series).toEqual([
      { weekStart: '2026-01-05', avg: 4.5 },
      { weekStart: '2026-01-12', avg: 2 },
    ]);
  });
});

describe('texts under the ring', () => {
  it.each<[number | null, string, string]>([
    [0.5, '↗ +0.5 vs sem. dernière', 'up'],
    [1, '↗ +1.0 vs sem. dernière', 'up'],
    [-0.3, '↘ -0.3 vs sem. dernière', 'down'],
    [0, '= stable vs sem. dernière', 'stable'],
    [null, '= stable vs sem. dernière', 'stable'],
  ])('a change of %s reads %s', (delta, text, tone) => {
    expect(deltaChip(delta)).toEqual({ text, tone });
  });

  it('writes whole values as they are, others with one decimal', () => {
    expect([4, 3.45, 2.5].map(formatMoodValue)).toEqual(['4', '3.5', '2.5']);
  });
});

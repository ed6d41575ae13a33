import { describe, expect, it } from 'vitest';

import { curvePath, dateLabel, labelledIndices, placePoints, valueY } from './moodChart';

describe('mood chart geometry', () => {
  it('puts 1 on the bottom line and 5 on the top one, the points across 30–784', () => {
    expect([valueY(1), valueY(5), valueY(3)]).toEqual([192, 28, 110]);
    const placed = placePoints([
      { weekStart: '2026-01-05', avg: 1 },
      { weekStart: '2026-01-12', avg: null },
      { weekStart: '2026-01-19', avg: 5 },
    ]);
    expect(placed.map((p) => [p.x, p.y])).toEqual([
      [30, 192],
      [784, 28],
    ]);
    expect(curvePath(placed)).toBe('M 30 192 C 407 192 407 28 784 28');
  });

  it.each<[number, number[]]>([
    [1, [0]],
    [2, [0, 1]],
    [6, [0, 1, 2, 3, 4, 5]],
    [12, [0, 2, 4, 6, 8, 10, 11]],
    [52, [0, 10, 20, 30, 40, 50, 51]],
  ])('labels %i points at %j', (n, indices) => {
    expect(labelledIndices(n)).toEqual(indices);
  });

  it('writes the day and the short French month', () => {
    expect(['2026-02-02', '2026-08-31', '2026-12-07'].map(dateLabel)).toEqual([
      '2 fev',
      '31 aout',
      '7 dec',
    ]);
  });
});

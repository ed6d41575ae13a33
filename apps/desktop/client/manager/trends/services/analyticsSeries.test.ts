import { describe, expect, it } from 'vitest';

import { chartPoints, pointLabel, prepareAnalytics } from './analyticsSeries';

describe('trend series', () => {
  it('start at the first week with participation and drop the last for the chart', () => {
    const weeks = ['2025-W01', '2025-W02', '2025-W03', '2025-W04', '2025-W05'];
    const history = (values: number[]) => values.map((value, i) => ({ weekId: weeks[i], value }));
    const prepared = prepareAnalytics({
      checkinHistory: history([0, 0, 40, 55, 60]),
      pulseHistory: history([10, 20, 50, 52, 58]),
      moodHistory: history([0, 0, 3.2, 3.4, 3.5]),
    });
    expect(prepared.weekly.pulse.map((p) => p.value)).toEqual([50, 52, 58]);
    expect(chartPoints(prepared.weekly.pulse, prepared.monthly.pulse)?.map((p) => p.value)).toEqual(
      [50, 52],
    );
    expect(prepared.weekly.events).toEqual([]);
  });

  it('label weeks by their Monday and months by name', () => {
    expect(pointLabel('2025-W07')).toBe('10 fév');
    expect(pointLabel('')).toBe('--');
    expect(pointLabel('2025-13')).toBe('2025-13');
    const prepared = prepareAnalytics({
      checkinHistory: [
        { weekId: '2025-W02', value: 50 },
        { weekId: '2025-W03', value: 0 },
        { weekId: '2025-W06', value: 70 },
      ],
    });
    expect(prepared.monthly.participation.map((p) => [p.label, p.value])).toEqual([
      ['Jan', 50],
      ['Fév', 70],
    ]);
  });
});

import { describe, expect, it } from 'vitest';

import type { AnalyticsDocument, PulseDocument } from '../services/types';
import { buildTeamRows, metricOf, pulseHistoryDelta } from './teamRows';

const services = [
  { id: 'tech', name: 'Technique', parentId: null },
  { id: 'dev', name: 'Développement', parentId: 'tech' },
  { id: 'web', name: 'Web', parentId: 'dev' },
  { id: 'mobile', name: 'Mobile', parentId: 'web' },
  { id: 'infra', name: 'Infrastructure', parentId: 'tech' },
];
const history = (...values: number[]): AnalyticsDocument => ({
  pulseHistory: values.map((value, i) => ({ weekId: `2025-W0${i + 1}`, value })),
});

describe('team rows', () => {
  it.each([
    ['58 then 63', history(40, 58, 63), 5],
    ['an empty week between', history(58, 0, 63), 5],
    ['an empty last week', history(63, 58, 0), -5],
    ['a single week with data', history(0, 0, 63), null],
  ])('the pulse change after %s', (_name, analytics, expected) => {
    expect(pulseHistoryDelta(analytics)).toBe(expected);
  });

  it('lists, indents, counts and falls back', () => {
    const pulse = (doc: PulseDocument) => ({
      pulse: doc,
      analytics: null as AnalyticsDocument | null,
    });
    const rows = buildTeamRows({
      metric: 'pulse',
      scope: 'tech',
      allowed: ['tech', 'dev', 'web', 'mobile', 'infra'],
      services,
      members: [
        { primaryServiceId: 'dev', role: 'manager' },
        { primaryServiceId: 'dev' },
        { primaryServiceId: 'web', isManager: true },
        { primaryServiceId: 'mobile' },
      ],
      docs: new Map([
        ['dev', pulse({ pulseScore: 61, pulseDelta: 4.6 })],
        ['web', pulse({ isAnonymized: true })],
        ['infra', { pulse: { pulseScore: 63, pulseDelta: 2 }, analytics: history(58, 0, 63) }],
      ]),
    });
    expect(rows.map((r) => [r.serviceName, r.level, r.memberCount, r.managerCount])).toEqual([
      ['Développement', 0, 4, 1],
      ['Web', 1, 2, 1],
      ['Mobile', 2, 1, 0],
      ['Infrastructure', 0, 0, 0],
    ]);
    expect(rows[0]).toMatchObject({ value: 61, delta: 4.6, hasNoData: false });
    expect(rows[1]).toMatchObject({ isAnonymized: true });
    expect(rows[2]).toMatchObject({ hasNoData: true, value: null });
    expect(rows[3]).toMatchObject({ value: 63, delta: 5 });
    expect(metricOf('nonsense')).toBe('pulse');
  });
});

import { describe, expect, it } from 'vitest';

import {
  dedupeAcrossTree,
  durationText,
  enrich,
  PERSISTENCE,
  persistenceOf,
  priorityScore,
  topActions,
  urgencyOf,
} from './insightLogic';

describe('urgency and persistence', () => {
  it.each([
    ['critical', 1, 'action'],
    ['critical', 2, 'urgent'],
    ['critical', 3, 'urgent'],
    ['warning', 4, 'action'],
    ['warning', 2, 'watch'],
    ['warning', 1, 'info'],
    ['success', 5, 'info'],
  ] as const)('%s in week %i is %s', (severity, weeks, urgency) => {
    expect(urgencyOf(severity, weeks)).toBe(urgency);
  });

  it('says how long a signal lasts', () => {
    expect(durationText(undefined)).toBe('cette semaine');
    expect(durationText(3)).toBe('3e semaine consécutive');
    expect(durationText(5)).toBe('depuis 5 semaines');
    expect(PERSISTENCE[persistenceOf(5)].color).toBe('#EF4444');
  });
});

describe('priority and de-duplication', () => {
  it('scores as the table says', () => {
    expect(
      priorityScore({ type: 't', severity: 'critical', delta: -15, period: '4weeks' }, 40),
    ).toBe(85);
    expect(priorityScore({ type: 't', severity: 'warning', delta: 3 }, 0)).toBe(25);
    expect(
      priorityScore({ type: 't', severity: 'critical', delta: -30, period: 'historical' }, 60),
    ).toBe(90);
  });

  const parents: Record<string, string | null> = { sales: null, north: 'sales' };
  const at = (service: string, type: string, severity: 'critical' | 'warning') =>
    enrich({ type, severity, title: type }, service, service, 10);

  it('keeps the most specific service, unless the severities differ', () => {
    const same = dedupeAcrossTree(
      [at('sales', 'mood_decline', 'warning'), at('north', 'mood_decline', 'warning')],
      (id) => parents[id],
    );
    expect(same.map((i) => i.serviceId)).toEqual(['north']);
    const different = dedupeAcrossTree(
      [at('sales', 'mood_decline', 'warning'), at('north', 'mood_decline', 'critical')],
      (id) => parents[id],
    );
    expect(different).toHaveLength(2);
  });

  it('drops a mood decline beside a low dimension of the same service', () => {
    const kept = dedupeAcrossTree(
      [at('sales', 'mood_decline', 'warning'), at('sales', 'mood_category_low', 'warning')],
      (id) => parents[id],
    );
    expect(kept.map((i) => i.type)).toEqual(['mood_category_low']);
  });

  it('lists five distinct actions at most', () => {
    const alerts = [
      enrich({ type: 'a', severity: 'critical', suggestedActions: ['A', 'B', 'C'] }, 's', 's', 0),
      enrich(
        { type: 'b', severity: 'warning', suggestedActions: ['B', 'D', 'E', 'F'] },
        's',
        's',
        0,
      ),
    ];
    expect(topActions(alerts)).toEqual(['A', 'B', 'C', 'D', 'E']);
  });
});

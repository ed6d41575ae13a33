// Insights across the service tree: enrichment, priority, de-duplication, and the persistence and
// urgency the insights page reads from how long a signal has lasted.
import type { InsightRecord } from '../../stats/services/types';

export interface EnrichedInsight extends InsightRecord {
  serviceId: string | null;
  serviceName: string;
  impactedCount: number;
  period: 'week' | '4weeks' | 'historical';
  priorityScore: number;
  suggestions: string[];
}

const SEVERITY_BASE = { critical: 40, warning: 25, info: 10, success: 5 } as const;
const GENERIC_SUGGESTIONS = ['Analyser la situation', "Prendre contact avec l'équipe"];

export function priorityScore(insight: InsightRecord, impactedCount: number): number {
  let score: number = SEVERITY_BASE[insight.severity] ?? 10;
  if ((insight.delta ?? 0) < 0) score += Math.min(2 * Math.abs(insight.delta!), 20);
  if (impactedCount > 0) score += Math.min(0.5 * impactedCount, 15);
  if (insight.period === '4weeks') score += 10;
  if (insight.period === 'historical') score += 15;
  return Math.min(100, Math.round(score));
}

export function enrich(
  insight: InsightRecord,
  serviceId: string | null,
  serviceName: string,
  memberCount: number,
): EnrichedInsight {
  return {
    ...insight,
    serviceId,
    serviceName,
    impactedCount: memberCount,
    period: insight.period ?? 'week',
    priorityScore: priorityScore(insight, memberCount),
    suggestions: insight.suggestedActions?.length ? insight.suggestedActions : GENERIC_SUGGESTIONS,
  };
}

/**
 * Drops an insight when a service below its own (through the services that carry insights)
 * carries one with the same type and severity, then a mood_decline where the same service has a
 * mood_category_low; highest priority first.
 */
export function dedupeAcrossTree(
  insights: EnrichedInsight[],
  parentOf: (serviceId: string) => string | null | undefined,
): EnrichedInsight[] {
  const key = (i: EnrichedInsight) => `${i.type}:${i.severity}`;
  const carriers = new Set(insights.map((i) => i.serviceId).filter((id): id is string => !!id));
  const linkedParent = (id: string): string | null => {
    let parent = parentOf(id);
    const seen = new Set([id]);
    while (parent && !carriers.has(parent) && !seen.has(parent)) {
      seen.add(parent);
      parent = parentOf(parent);
    }
    return parent && carriers.has(parent) ? parent : null;
  };
  const below = new Set<string>();
  for (const insight of insights) {
    if (!insight.serviceId) continue;
    const seen = new Set<string>();
    let ancestor = linkedParent(insight.serviceId);
    while (ancestor && !seen.has(ancestor)) {
      seen.add(ancestor);
      below.add(`${ancestor}|${key(insight)}`);
      ancestor = linkedParent(ancestor);
    }
  }
  const kept = insights.filter((i) => !i.serviceId || !below.has(`${i.serviceId}|${key(i)}`));
  const withLow = new Set(
    kept.filter((i) => i.type === 'mood_category_low').map((i) => i.serviceId),
  );
  return kept
    .filter((i) => !(i.type === 'mood_decline' && withLow.has(i.serviceId)))
    .map((insight, index) => ({ insight, index }))
    .sort((a, b) => b.insight.priorityScore - a.insight.priorityScore || a.index - b.index)
    .map(({ insight }) => insight);
}

export type Persistence = 'punctual' | 'recurring' | 'chronic';

export function persistenceOf(weeksAffected: number | undefined): Persistence {
  const weeks = weeksAffected ?? 1;
  if (weeks <= 1) return 'punctual';
  if (weeks <= 3) return 'recurring';
  return 'chronic';
}

export const PERSISTENCE = {
  punctual: {
    name: 'Cette semaine',
    short: 'Ponctuel',
    color: '#6B7280',
    tint: 'rgba(107,114,128,0.1)',
    meaning: 'À observer la semaine prochaine',
  },
  recurring: {
    name: 'Depuis 2-3 semaines',
    short: 'Récurrent',
    color: '#F59E0B',
    tint: 'rgba(245,158,11,0.1)',
    meaning: 'Tendance confirmée — action recommandée',
  },
  chronic: {
    name: 'Depuis 4+ semaines',
    short: 'Chronique',
    color: '#EF4444',
    tint: 'rgba(239,68,68,0.1)',
    meaning: 'Situation installée — intervention nécessaire',
  },
} as const;

export type Urgency = 'urgent' | 'action' | 'watch' | 'info';

export function urgencyOf(severity: InsightRecord['severity'], weeksAffected?: number): Urgency {
  const persistence = persistenceOf(weeksAffected);
  if (severity === 'critical') return persistence === 'punctual' ? 'action' : 'urgent';
  if (severity === 'warning') {
    return persistence === 'punctual' ? 'info' : persistence === 'recurring' ? 'watch' : 'action';
  }
  return 'info';
}

export const URGENCY = {
  urgent: { label: 'Urgence', color: '#EF4444', tint: 'rgba(239,68,68,0.08)', rank: 0 },
  action: { label: 'À traiter', color: '#F59E0B', tint: 'rgba(245,158,11,0.08)', rank: 1 },
  watch: { label: 'À surveiller', color: '#6366F1', tint: 'rgba(99,102,241,0.08)', rank: 2 },
  info: { label: 'À observer', color: '#6B7280', tint: 'rgba(107,114,128,0.08)', rank: 3 },
} as const;

export function durationText(weeksAffected: number | undefined): string {
  const weeks = weeksAffected ?? 1;
  if (weeks <= 1) return 'cette semaine';
  if (weeks === 2) return '2e semaine consécutive';
  if (weeks === 3) return '3e semaine consécutive';
  return `depuis ${weeks} semaines`;
}

/** The first five distinct suggested actions, reading the alerts in priority order. */
export function topActions(alerts: EnrichedInsight[]): string[] {
  const out: string[] = [];
  for (const alert of alerts) {
    for (const action of alert.suggestedActions ?? alert.suggestions) {
      if (!out.includes(action)) out.push(action);
      if (out.length === 5) return out;
    }
  }
  return out;
}

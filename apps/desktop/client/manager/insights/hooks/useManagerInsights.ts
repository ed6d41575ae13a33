import { useCallback, useMemo, useState } from 'react';

import { useAuthState, useOrg, useRead, useViewMode, type OrgId } from '../../../core';
import { fetchWeeklyStatsDocument } from '../../stats/services/managerStats';
import { getCurrentWeekId, getPreviousWeekId } from '../../stats/services/weekIds';
import { dedupeAcrossTree, enrich, type EnrichedInsight } from '../services/insightLogic';

/**
 * The displayed week's insights of a scope and of every allowed service below it (every allowed
 * service without a scope), enriched, de-duplicated across the tree, highest priority first.
 * One read per service, all at once, again on each change of inputs or on `refresh`.
 */
export function useManagerInsights(scope: string | null = null) {
  const { orgId } = useAuthState();
  const { services, getServiceById } = useOrg();
  const { allowedServiceIds } = useViewMode();
  const [round, setRound] = useState(0);
  const allowedKey = allowedServiceIds.join('|');
  const servicesKey = services.map((s) => `${s.id}>${s.parentId ?? ''}`).join('|');
  const source = orgId
    ? `insights/${orgId}/${scope ?? ''}/${allowedKey}/${servicesKey}/${round}`
    : null;

  const state = useRead<EnrichedInsight[]>(
    source,
    async () => {
      const parentOf = (id: string) => getServiceById(id)?.parentId ?? null;
      const below = (id: string) => {
        const seen = new Set<string>();
        let parent = parentOf(id);
        while (parent && !seen.has(parent)) {
          if (parent === scope) return true;
          seen.add(parent);
          parent = parentOf(parent);
        }
        return false;
      };
      const allowed = allowedKey.split('|').filter(Boolean);
      const toRead = scope ? allowed.filter(below) : allowed;
      const week = getPreviousWeekId(getCurrentWeekId());
      const nameOf = (id: string | null) =>
        id ? (getServiceById(id)?.name ?? 'Service') : 'Global';
      const read = async (serviceId: string | null) => {
        const doc = await fetchWeeklyStatsDocument(orgId as OrgId, serviceId, week);
        if (!doc || doc.isAnonymized) return [];
        return (doc.insights ?? []).map((insight) =>
          enrich(insight, serviceId, nameOf(serviceId), doc.memberCount ?? 0),
        );
      };
      try {
        const lists = await Promise.all([
          ...(scope ? [read(scope)] : []),
          ...toRead.map((id) => read(id)),
        ]);
        return dedupeAcrossTree(lists.flat(), parentOf);
      } catch (failure) {
        console.error('[useManagerInsights] Error fetching insights:', failure);
        throw failure instanceof Error ? failure : new Error('Unknown error');
      }
    },
    { keepPrevious: true },
  );
  const insights = useMemo(() => state.data ?? [], [state.data]);
  const isLoading = state.isLoading;
  const error = state.error;

  const refresh = useCallback(() => setRound((n) => n + 1), []);
  return useMemo(() => {
    const actionable = insights.filter(
      (i) => i.severity === 'critical' || i.severity === 'warning',
    );
    return {
      insights,
      actionable,
      positive: insights.filter((i) => i.severity === 'success'),
      isLoading,
      error,
      refresh,
    };
  }, [insights, isLoading, error, refresh]);
}

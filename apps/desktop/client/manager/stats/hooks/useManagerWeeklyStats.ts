import { useEffect, useMemo, useState } from 'react';

import { useAuthState, type OrgId } from '../../../core';
import { subscribeToManagerWeeklyStats } from '../services/managerStats';
import type { WeeklyStatsDocument } from '../services/types';
import {
  formatWeekLabel,
  formatWeekRange,
  getCurrentWeekId,
  getPreviousWeekId,
  getWeekDateRange,
} from '../services/weekIds';

/** The weekly document of a scope for the displayed week (the one before `weekId`), live. */
export function useManagerWeeklyStats(scope: string | null, weekId?: string) {
  const { orgId } = useAuthState();
  const currentWeekId = weekId ?? getCurrentWeekId();
  const previousWeekId = getPreviousWeekId(currentWeekId);
  const key = `${orgId ?? ''}|${scope ?? 'global'}|${previousWeekId}`;
  const [state, setState] = useState<{
    key: string;
    stats: WeeklyStatsDocument | null;
    error: Error | null;
    isLoading: boolean;
  }>({ key: '', stats: null, error: null, isLoading: true });

  useEffect(() => {
    if (!orgId) return;
    return subscribeToManagerWeeklyStats(
      orgId as OrgId,
      scope,
      previousWeekId,
      (stats) => setState({ key, stats, error: null, isLoading: false }),
      (error) => setState({ key, stats: null, error, isLoading: false }),
    );
  }, [orgId, scope, previousWeekId, key]);

  const fresh = state.key === key;
  return useMemo(
    () => ({
      stats: fresh ? state.stats : null,
      currentWeekId,
      previousWeekId,
      displayedWeekLabel: formatWeekLabel(previousWeekId),
      displayedWeekRange: formatWeekRange(getWeekDateRange(previousWeekId)),
      isLoading: !fresh || state.isLoading,
      error: fresh ? state.error : null,
    }),
    [fresh, state, currentWeekId, previousWeekId],
  );
}

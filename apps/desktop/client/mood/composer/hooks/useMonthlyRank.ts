// A member's line in this month's activity ranking ("Vodu Ruzur"), for the mention card; read
// only while a card is open.
import { format } from 'date-fns';
import { useMemo } from 'react';

import { typedDoc, useAuthState, useLiveDoc } from '../../../core';

export interface MonthlyRank {
  rank: number;
  activityScore: number;
  serviceName: string | null;
}

type Board = { individual?: unknown };

export function useMonthlyRank(uid: string | null): MonthlyRank | null {
  const { orgId } = useAuthState();
  const ref = useMemo(
    () =>
      orgId && uid
        ? typedDoc<Board>(`orgs/${orgId}/leaderboards`, `monthly_${format(new Date(), 'yyyy-MM')}`)
        : null,
    [orgId, uid],
  );
  const board = useLiveDoc(ref);
  const entries = Array.isArray(board.data?.individual) ? board.data.individual : [];
  const entry = entries.find(
    (e): e is { uid: string; rank?: unknown; activityScore?: unknown; serviceName?: unknown } =>
      typeof e === 'object' && e !== null && (e as { uid?: unknown }).uid === uid,
  );
  if (!entry || typeof entry.rank !== 'number') return null;
  return {
    rank: entry.rank,
    activityScore: typeof entry.activityScore === 'number' ? entry.activityScore : 0,
    serviceName: typeof entry.serviceName === 'string' ? entry.serviceName : null,
  };
}

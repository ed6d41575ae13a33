import { useCallback, useState } from 'react';

import { useLive, useRequiredAuth } from '../../../core';
import type { Leaderboard, MemberEntry, TeamEntry } from '../services/leaderboardModel';
import {
  refreshMonthlyLeaderboard,
  subscribeToBlindTestLeaderboard,
  subscribeToMonthlyLeaderboard,
} from '../services/leaderboardService';
import { getCurrentMonth } from '../services/months';

export interface BoardState {
  leaderboard: Leaderboard | null;
  isLoading: boolean;
  error: Error | null;
}

/** One month's activity ranking, live. A failure shows as an empty ranking. */
export function useMonthlyBoard(month: string): BoardState {
  const { orgId } = useRequiredAuth();
  const live = useLive<Leaderboard | null>(`${orgId}/monthly/${month}`, (onData, onError) =>
    subscribeToMonthlyLeaderboard(orgId, month, onData, onError),
  );
  return {
    leaderboard: live.data ?? null,
    isLoading: live.data === undefined && live.error === null,
    error: live.error,
  };
}

/** One month's games ranking, live. */
export function useGamesBoard(month: string): BoardState {
  const { orgId } = useRequiredAuth();
  const live = useLive<Leaderboard | null>(`${orgId}/games/${month}`, (onData, onError) =>
    subscribeToBlindTestLeaderboard(orgId, onData, onError, month),
  );
  return {
    leaderboard: live.data ?? null,
    isLoading: live.data === undefined && live.error === null,
    error: live.error,
  };
}

/** The current month's activity ranking with the member's own line and team. */
export function useMonthlyLeaderboard() {
  const { orgId, uid } = useRequiredAuth();
  const board = useMonthlyBoard(getCurrentMonth());
  const [isRefreshing, setIsRefreshing] = useState(false);
  const myEntry: MemberEntry | undefined = board.leaderboard?.individual.find((e) => e.uid === uid);
  const myTeamEntry: TeamEntry | undefined = myEntry?.primaryServiceId
    ? board.leaderboard?.teams.find((team) => team.serviceId === myEntry.primaryServiceId)
    : undefined;
  const refresh = useCallback(() => {
    setIsRefreshing(true);
    refreshMonthlyLeaderboard(orgId)
      .catch((error: unknown) => console.error('[useMonthlyLeaderboard] Refresh error:', error))
      .finally(() => setIsRefreshing(false));
  }, [orgId]);
  return { ...board, myEntry, myTeamEntry, refresh, isRefreshing };
}

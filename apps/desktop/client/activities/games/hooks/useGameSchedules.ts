import { useLive, useRequiredAuth, type LoadState } from '../../../core';
import { subscribeToActiveGameSchedules, type GameSchedule } from '../services/gameSchedules';

/** The organisation's active weekly game schedules, live. */
export function useActiveGameSchedules(): LoadState<GameSchedule[]> {
  const { orgId } = useRequiredAuth();
  return useLive<GameSchedule[]>(`gameSchedules/${orgId}`, (onData, onError) =>
    subscribeToActiveGameSchedules(orgId, onData, (error) => {
      console.error('[useActiveGameSchedules] subscription error:', error);
      onError(error);
    }),
  );
}

import { useLive, useRequiredAuth, type LoadState } from '../../../core';
import type { FlashMood } from '../services/flashModel';
import { subscribeToActiveZerezUzors } from '../services/flashService';

/** The organisation's running polls, newest first, live. */
export function useActiveFlashMoods(): LoadState<FlashMood[]> {
  const { orgId } = useRequiredAuth();
  return useLive<FlashMood[]>(`zerezuzors/active/${orgId}`, (onData, onError) =>
    subscribeToActiveZerezUzors(orgId, onData, (error) => {
      console.error('[useActiveFlashMoods] subscription error:', error);
      onError(error);
    }),
  );
}

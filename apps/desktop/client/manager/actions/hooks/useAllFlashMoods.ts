import { useLive, useRequiredAuth, type LoadState } from '../../../core';
import { subscribeToAllZerezUzors, type FlashMood } from '../../../mood';

/** Every poll of the organisation, newest first, live. */
export function useAllFlashMoods(): LoadState<FlashMood[]> {
  const { orgId } = useRequiredAuth();
  return useLive<FlashMood[]>(`zerezuzors/all/${orgId}`, (onData, onError) =>
    subscribeToAllZerezUzors(orgId, onData, (error) => {
      console.error('[useAllFlashMoods] subscription error:', error);
      onError(error);
    }),
  );
}

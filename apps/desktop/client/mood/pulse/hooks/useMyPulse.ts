import { useMemo } from 'react';

import { useAuth, useLive, type PulseChipData } from '../../../core';
import { levelById } from '../services/levels';
import { subscribeToMyPulse, type PulseSnapshot } from '../services/pulseService';

export interface MyPulseState {
  isLoading: boolean;
  snapshot: PulseSnapshot | null;
  error: Error | null;
}

/** The signed-in member's engagement snapshot, live. */
export function useMyPulse(): MyPulseState {
  const { orgId, uid } = useAuth();
  const live = useLive<PulseSnapshot | null>(
    orgId && uid ? `engagement/${orgId}/${uid}` : null,
    (onData, onError) =>
      subscribeToMyPulse(orgId!, uid!, onData, (error) => {
        console.error('[engagement] subscription error:', error);
        onError(error);
      }),
  );
  return {
    isLoading: live.isLoading,
    snapshot: live.data ?? null,
    error: live.error,
  };
}

/** The top bar's chip: score, previous score and the stored level. */
export function usePulseChip(): PulseChipData | null {
  const { snapshot } = useMyPulse();
  return useMemo(() => {
    if (!snapshot) return null;
    const level = levelById(snapshot.level);
    return {
      moodScore: snapshot.moodScore,
      previousScore: snapshot.previousScore,
      levelLabel: level.label,
      levelColor: level.colour,
    };
  }, [snapshot]);
}

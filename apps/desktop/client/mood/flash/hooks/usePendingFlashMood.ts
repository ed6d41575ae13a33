import { useEffect, useMemo, useState } from 'react';

import { useOrg, useRequiredAuth } from '../../../core';
import type { FlashMood } from '../services/flashModel';
import { checkUserResponse } from '../services/flashService';
import { findPendingPoll } from '../services/pendingPoll';
import { useActiveFlashMoods } from './useActiveFlashMoods';

export interface PendingFlashMood {
  isLoading: boolean;
  pending: FlashMood | null;
}

interface Found {
  /** The list the answer was computed for. */
  source: unknown;
  pending: FlashMood | null;
}

/**
 * The poll the member is asked to answer now, found again whenever the active list, the member
 * or their services change (the previous answer shows meanwhile). A failed subscription or read
 * leaves no pending poll.
 */
export function usePendingFlashMood(): PendingFlashMood {
  const { uid, orgId, user } = useRequiredAuth();
  const { services } = useOrg();
  const active = useActiveFlashMoods();
  const serviceIds = user.serviceIds;
  const source = useMemo(
    () => (active.data ? { polls: active.data, serviceIds, services } : null),
    [active.data, serviceIds, services],
  );
  const [found, setFound] = useState<Found>({ source: null, pending: null });

  useEffect(() => {
    if (!source) return undefined;
    let current = true;
    findPendingPoll(source.polls, uid, source.serviceIds ?? [], source.services, (pollId) =>
      checkUserResponse(orgId, pollId, uid),
    ).then(
      (pending) => {
        if (current) setFound({ source, pending });
      },
      (error: unknown) => {
        console.error('[usePendingFlashMood] answer check failed:', error);
        if (current) setFound({ source, pending: null });
      },
    );
    return () => {
      current = false;
    };
  }, [source, uid, orgId]);

  if (active.error) return { isLoading: false, pending: null };
  // While a new list is checked, the previous answer stays on screen.
  return { isLoading: found.source === null, pending: found.pending };
}

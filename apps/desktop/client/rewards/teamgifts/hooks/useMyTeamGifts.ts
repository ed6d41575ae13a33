// The member's cagnottes, live: the open ones (active or closed) and the sent ones.
import { useEffect, useMemo, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import type { TeamGift } from '../services/teamGiftModel';
import { subscribeToMyTeamGifts } from '../services/teamGiftService';

export function useMyTeamGifts() {
  const { orgId, uid } = useRequiredAuth();
  const [all, setAll] = useState<TeamGift[] | null>(null);
  useEffect(
    () =>
      subscribeToMyTeamGifts(orgId, uid, setAll, (error) =>
        console.error('[useMyTeamGifts] error:', error),
      ),
    [orgId, uid],
  );
  return useMemo(() => {
    const allTeamGifts = all ?? [];
    const activeTeamGifts = allTeamGifts.filter(
      (g) => g.status === 'active' || g.status === 'closed',
    );
    const completedTeamGifts = allTeamGifts.filter((g) => g.status === 'sent');
    return {
      allTeamGifts,
      activeTeamGifts,
      completedTeamGifts,
      isLoading: all === null,
      activeCount: activeTeamGifts.length,
    };
  }, [all]);
}

// Reactions on gifts: a toggle of one gift and emoji is ignored while the previous one of that pair
// runs and for 500 ms after it ends.
import { useCallback, useRef } from 'react';

import { useRequiredAuth } from '../../../core';
import type { Gift } from '../services/giftModel';
import { writeGiftReaction } from '../services/giftService';

const GUARD_MS = 500;

export function useGiftReactions() {
  const { orgId, uid } = useRequiredAuth();
  const busy = useRef(new Set<string>());

  const hasReacted = useCallback(
    (gift: Gift, emoji: string) => gift.reactions[emoji]?.includes(uid) ?? false,
    [uid],
  );

  const toggleReaction = useCallback(
    (gift: Gift, emoji: string) => {
      const key = `${gift.id}|${emoji}`;
      if (busy.current.has(key)) return;
      busy.current.add(key);
      writeGiftReaction(orgId, gift.id, emoji, uid, !hasReacted(gift, emoji))
        .catch((error: unknown) =>
          console.error(`[useReactions] Failed to toggle ${emoji} on ${gift.id}`, error),
        )
        .finally(() => setTimeout(() => busy.current.delete(key), GUARD_MS));
    },
    [orgId, uid, hasReacted],
  );

  return { toggleReaction, hasReacted };
}

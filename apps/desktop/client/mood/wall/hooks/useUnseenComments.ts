// Which threads have comments the member has not seen; marks are sent in batches.
import { useCallback, useEffect, useRef, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import { unseenCount } from '../services/feed';
import { subscribeToReadStatus, writeSeen, type SeenCounts } from '../services/readStatusService';

const BATCH_MS = 500;

export interface UnseenComments {
  getUnseenCount: (itemId: string, commentCount: number) => number;
  markAsSeen: (itemId: string, count: number) => void;
}

export function useUnseenComments(): UnseenComments {
  const { orgId, uid } = useRequiredAuth();
  const [seen, setSeen] = useState<SeenCounts>({});
  const pending = useRef<SeenCounts>({});
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () =>
      subscribeToReadStatus(
        orgId,
        uid,
        (stored) => setSeen({ ...stored, ...pending.current }),
        () => setSeen({}),
      ),
    [orgId, uid],
  );

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
      const batch = pending.current;
      if (Object.keys(batch).length > 0) writeSeen(orgId, uid, batch).catch(() => {});
    },
    [orgId, uid],
  );

  const markAsSeen = useCallback(
    (itemId: string, count: number) => {
      setSeen((current) => (current[itemId] === count ? current : { ...current, [itemId]: count }));
      pending.current = { ...pending.current, [itemId]: count };
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        const batch = pending.current;
        pending.current = {};
        timer.current = null;
        // A failed mark is only a badge shown again later.
        writeSeen(orgId, uid, batch).catch(() => {});
      }, BATCH_MS);
    },
    [orgId, uid],
  );

  const getUnseenCount = useCallback(
    (itemId: string, commentCount: number) => unseenCount(seen, itemId, commentCount),
    [seen],
  );
  return { getUnseenCount, markAsSeen };
}

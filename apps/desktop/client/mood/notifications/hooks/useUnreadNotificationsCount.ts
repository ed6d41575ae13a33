import { useLive, useAuthState } from '../../../core';
import { subscribeToNotifications } from '../services/notificationService';
import { bellCount } from '../services/notificationTypes';

// Asks for 200; a query returns at most 50.
const REQUESTED = 200;

export interface UnreadCountState {
  isLoading: boolean;
  count: number;
  error: Error | null;
}

/** The bell's count: unread notifications among the newest 50 unread, mentions left out. */
export function useUnreadNotificationsCount(): UnreadCountState {
  const { orgId, uid, isAuthenticated } = useAuthState();
  const source = isAuthenticated && orgId && uid ? `${orgId}/${uid}` : null;
  const live = useLive<number>(source, (onCount, onError) =>
    orgId && uid
      ? subscribeToNotifications(
          orgId,
          uid,
          (list) => onCount(bellCount(list)),
          onError,
          true,
          REQUESTED,
        )
      : () => {},
  );
  return { isLoading: live.isLoading, count: live.data ?? 0, error: live.error };
}

/** The frame's slot: the count alone. */
export function useBellCount(): number {
  return useUnreadNotificationsCount().count;
}

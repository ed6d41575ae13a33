import { useCallback, useState } from 'react';

import { useLive, useRequiredAuth } from '../../../core';
import type { AppNotification } from '../services/notificationModel';
import {
  markAllNotificationsAsRead,
  markNotificationAsRead,
  subscribeToNotifications,
} from '../services/notificationService';

const FIRST_PAGE = 10;
const PAGE_STEP = 10;
const MAX_REQUESTED = 200;

export interface NotificationsState {
  isLoading: boolean;
  notifications: AppNotification[];
  /** Unread among those loaded. */
  unreadCount: number;
  error: Error | null;
  markAsRead: (id: string) => Promise<void>;
  markAllAsRead: () => Promise<void>;
  loadMore: () => void;
  hasMore: boolean;
}

const NONE: AppNotification[] = [];

function logFailure(what: string) {
  return (error: unknown) => console.error(`[notifications] ${what} failed:`, error);
}

/** The member's newest notifications, live; the list grows ten by ten. */
export function useNotifications(unreadOnly = false): NotificationsState {
  const { orgId, uid } = useRequiredAuth();
  const [size, setSize] = useState(FIRST_PAGE);
  const live = useLive<AppNotification[]>(
    `${orgId}/${uid}/${unreadOnly ? 'unread' : 'all'}/${size}`,
    (onData, onError) => subscribeToNotifications(orgId, uid, onData, onError, unreadOnly, size),
    // The list stays on screen while a longer one loads.
    { keepPrevious: true },
  );
  const notifications = live.data ?? NONE;
  const hasMore = notifications.length >= size && size < MAX_REQUESTED;

  const markAsRead = useCallback(
    (id: string) => markNotificationAsRead(orgId, uid, id).catch(logFailure('marking read')),
    [orgId, uid],
  );
  const markAllAsRead = useCallback(
    () =>
      markAllNotificationsAsRead(orgId, uid).then(() => undefined, logFailure('marking all read')),
    [orgId, uid],
  );
  const loadMore = useCallback(() => {
    if (hasMore) setSize((current) => Math.min(current + PAGE_STEP, MAX_REQUESTED));
  }, [hasMore]);

  return {
    isLoading: live.isLoading && live.data === undefined,
    notifications,
    unreadCount: notifications.filter((n) => !n.isRead).length,
    error: live.error,
    markAsRead,
    markAllAsRead,
    loadMore,
    hasMore,
  };
}

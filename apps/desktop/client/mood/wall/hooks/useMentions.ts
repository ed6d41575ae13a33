// The member's mentions: the unread count for the panel's "@" badge and the wall items they name.
import { useEffect, useState } from 'react';

import {
  markMentionNotificationsAsRead,
  subscribeToMentionParentIds,
  subscribeToUnreadMentionCount,
} from '../../notifications/services/notificationService';
import { useRequiredAuth } from '../../../core';

export interface MentionsState {
  unreadCount: number;
  parentIds: ReadonlySet<string>;
  markAllRead: () => void;
}

const NONE: ReadonlySet<string> = new Set();

export function useMentions(): MentionsState {
  const { orgId, uid } = useRequiredAuth();
  const [unreadCount, setUnreadCount] = useState(0);
  const [parentIds, setParentIds] = useState<ReadonlySet<string>>(NONE);
  useEffect(
    () =>
      subscribeToUnreadMentionCount(orgId, uid, setUnreadCount, (error) =>
        console.error('[useMentions] unread count:', error),
      ),
    [orgId, uid],
  );
  useEffect(
    () =>
      subscribeToMentionParentIds(orgId, uid, setParentIds, (error) =>
        console.error('[useMentions] mention parents:', error),
      ),
    [orgId, uid],
  );
  return {
    unreadCount,
    parentIds,
    markAllRead: () => {
      markMentionNotificationsAsRead(orgId, uid).catch((error: unknown) =>
        console.error('[useMentions] mark read:', error),
      );
    },
  };
}

// The member's notifications: live lists, the mention views of the wall, and marking read.
import {
  getDocs,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  updateDoc,
  where,
  writeBatch,
  type QueryConstraint,
} from '@quorvel/backend-client';

import { COLLECTIONS, db, typedCollection, typedDoc, type OrgId, type UserId } from '../../../core';
import { readNotification, type AppNotification } from './notificationModel';
import { MENTION_TYPES } from './notificationTypes';

/** A query never asks for more than this many notifications. */
export const MAX_PAGE = 50;
const MENTION_COUNT_LIMIT = 100;
const MENTION_PARENTS_LIMIT = 200;

type Stored = Record<string, unknown>;

const notifications = (orgId: OrgId, uid: UserId) =>
  typedCollection<Stored>(COLLECTIONS.notifications(orgId, uid));

const notificationQuery = (orgId: OrgId, uid: UserId, ...constraints: QueryConstraint[]) =>
  query(notifications(orgId, uid), ...constraints, orderBy('createdAt', 'desc'));

const unreadQuery = (orgId: OrgId, uid: UserId, size: number) =>
  notificationQuery(orgId, uid, where('isRead', '==', false), limit(size));

const unreadMentionsQuery = (orgId: OrgId, uid: UserId) =>
  notificationQuery(
    orgId,
    uid,
    where('type', 'in', [...MENTION_TYPES]),
    where('isRead', '==', false),
    limit(MENTION_COUNT_LIMIT),
  );

const MARKED_READ = () => ({ isRead: true, readAt: serverTimestamp() });

/** The newest notifications, live (unread ones only when asked); at most 50 whatever `size`. */
export function subscribeToNotifications(
  orgId: OrgId,
  uid: UserId,
  onResult: (notifications: AppNotification[]) => void,
  onError: (error: Error) => void,
  unreadOnly = false,
  size = MAX_PAGE,
): () => void {
  const count = Math.min(size, MAX_PAGE);
  const source = unreadOnly
    ? unreadQuery(orgId, uid, count)
    : notificationQuery(orgId, uid, limit(count));
  return onSnapshot(
    source,
    (snapshot) => onResult(snapshot.docs.map((doc) => readNotification(doc.id, doc.data()))),
    onError,
  );
}

export async function markNotificationAsRead(orgId: OrgId, uid: UserId, id: string): Promise<void> {
  await updateDoc(typedDoc<Stored>(COLLECTIONS.notifications(orgId, uid), id), MARKED_READ());
}

/**
 * Marks the 50 newest unread notifications read, in one commit (all of them or none, one round
 * trip); older unread ones stay unread.
 */
export async function markAllNotificationsAsRead(orgId: OrgId, uid: UserId): Promise<number> {
  const unread = await getDocs(unreadQuery(orgId, uid, MAX_PAGE));
  return markEach(unread.docs.map((doc) => doc.ref));
}

async function markEach(refs: Parameters<ReturnType<typeof writeBatch>['update']>[0][]) {
  if (refs.length === 0) return 0;
  const batch = writeBatch(db);
  for (const ref of refs) batch.update(ref, MARKED_READ());
  await batch.commit();
  return refs.length;
}

/** The number of unread mentions, live. */
export function subscribeToUnreadMentionCount(
  orgId: OrgId,
  uid: UserId,
  onCount: (count: number) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(unreadMentionsQuery(orgId, uid), (snapshot) => onCount(snapshot.size), onError);
}

/** The wall items named by the member's last 200 mentions, read or not, live. */
export function subscribeToMentionParentIds(
  orgId: OrgId,
  uid: UserId,
  onIds: (ids: Set<string>) => void,
  onError: (error: Error) => void,
): () => void {
  const mentions = notificationQuery(
    orgId,
    uid,
    where('type', 'in', [...MENTION_TYPES]),
    limit(MENTION_PARENTS_LIMIT),
  );
  return onSnapshot(
    mentions,
    (snapshot) => {
      const ids = new Set<string>();
      for (const doc of snapshot.docs) {
        const parentId = readNotification(doc.id, doc.data()).data?.parentId;
        if (parentId) ids.add(parentId);
      }
      onIds(ids);
    },
    onError,
  );
}

/** Marks up to 100 unread mentions read, in one commit. */
export async function markMentionNotificationsAsRead(orgId: OrgId, uid: UserId): Promise<number> {
  const unread = await getDocs(unreadMentionsQuery(orgId, uid));
  return markEach(unread.docs.map((doc) => doc.ref));
}

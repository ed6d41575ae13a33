// The member's own check-ins, newest week first.
import { getDocs, limit, orderBy, query, where } from '@quorvel/backend-client';

import { COLLECTIONS, typedCollection, type OrgId, type UserId } from '../../../core';
import { readCheckin, type Checkin } from '../../checkin/services/checkinModel';

export const DEFAULT_HISTORY_COUNT = 24;
/** A year of weeks: the most any view asks for. */
export const MAX_HISTORY_COUNT = 52;

export function historyCount(count: number): number {
  if (!Number.isFinite(count)) return DEFAULT_HISTORY_COUNT;
  return Math.min(Math.max(Math.floor(count), 1), MAX_HISTORY_COUNT);
}

/** How the history query reads in error messages. */
export function describeHistoryQuery(orgId: OrgId, uid: UserId, count: number): string {
  return `${COLLECTIONS.checkins(orgId)} where userId == ${uid} orderBy weekStart desc limit ${historyCount(count)}`;
}

export async function listMyCheckins(
  orgId: OrgId,
  uid: UserId,
  count: number = DEFAULT_HISTORY_COUNT,
): Promise<Checkin[]> {
  const snapshot = await getDocs(
    query(
      typedCollection(COLLECTIONS.checkins(orgId)),
      where('userId', '==', uid),
      orderBy('weekStart', 'desc'),
      limit(historyCount(count)),
    ),
  );
  return snapshot.docs.map((document) => readCheckin(document.id, document.data() ?? {}));
}

// Peer gifts in the backend: the client files a pending gift; the backend moves the coins and
// completes it. Lists show completed gifts only.
import {
  addDoc,
  arrayRemove,
  arrayUnion,
  FieldPath,
  increment,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  updateDoc,
  where,
} from '@quorvel/backend-client';

import {
  assertConnected,
  COLLECTIONS,
  FirestoreServiceError,
  typedCollection,
  typedDoc,
  type OrgId,
} from '../../../core';
import { MAX_GIFT_MESSAGE, mergeGifts, readGift, type Gift } from './giftModel';

const MAX_PAGE = 50;
type Stored = Record<string, unknown>;

const gifts = (orgId: OrgId) => typedCollection<Stored>(COLLECTIONS.gifts(orgId));

export interface SendGiftInput {
  senderUid: string;
  receiverUid: string;
  amount: number;
  message: string;
  isPublic: boolean;
}

/** Files the gift; returns its id. */
export async function sendGift(orgId: OrgId, input: SendGiftInput): Promise<string> {
  const path = COLLECTIONS.gifts(orgId);
  assertConnected();
  const invalid = (message: string) => new FirestoreServiceError(message, 'invalid-argument', path);
  if (input.senderUid === input.receiverUid) throw invalid('Cannot send gift to yourself');
  if (input.message.length > MAX_GIFT_MESSAGE) throw invalid('Message must be max 500 characters');
  if (!(input.amount > 0)) throw invalid('Amount must be positive');
  const ref = await addDoc(gifts(orgId), {
    orgId,
    senderUid: input.senderUid,
    receiverUid: input.receiverUid,
    amount: input.amount,
    message: input.message,
    isPublic: input.isPublic,
    status: 'pending',
    thanked: false,
    thankMessage: null,
    thankedAt: null,
    isRead: false,
    readAt: null,
    createdAt: serverTimestamp(),
  });
  return ref.id;
}

type GiftQuery = ReturnType<typeof query<Stored>>;

function listen(q: GiftQuery, onGifts: (list: Gift[]) => void, onError: (e: Error) => void) {
  return onSnapshot(
    q,
    (snapshot) => onGifts(snapshot.docs.map((d) => readGift(d.id, d.data()))),
    onError,
  );
}

/** Public completed gifts, newest first, at most min(count, 50). */
export function subscribeToRadezave(
  orgId: OrgId,
  onGifts: (list: Gift[]) => void,
  onError: (error: Error) => void,
  count = 20,
): () => void {
  const size = Math.max(1, Math.min(count, MAX_PAGE));
  return listen(
    query(
      gifts(orgId),
      where('isPublic', '==', true),
      where('status', '==', 'completed'),
      orderBy('createdAt', 'desc'),
      limit(size),
    ),
    onGifts,
    onError,
  );
}

/** Merges the answers of several live queries once each has answered. */
function union(
  queries: GiftQuery[],
  onGifts: (list: Gift[]) => void,
  onError: (error: Error) => void,
  max: number,
): () => void {
  const latest: (Gift[] | null)[] = queries.map(() => null);
  const stops = queries.map((q, i) =>
    listen(
      q,
      (list) => {
        latest[i] = list;
        if (latest.every((l) => l !== null)) onGifts(mergeGifts(latest as Gift[][], max));
      },
      onError,
    ),
  );
  return () => stops.forEach((stop) => stop());
}

/** The member's private completed gifts, sent and received, newest first. */
export function subscribeToMyPrivateGifts(
  orgId: OrgId,
  uid: string,
  onGifts: (list: Gift[]) => void,
  onError: (error: Error) => void,
  count = 20,
): () => void {
  const size = Math.max(1, Math.min(count, MAX_PAGE));
  const side = (field: 'senderUid' | 'receiverUid') =>
    query(
      gifts(orgId),
      where('isPublic', '==', false),
      where('status', '==', 'completed'),
      where(field, '==', uid),
      orderBy('createdAt', 'desc'),
      limit(size),
    );
  return union([side('senderUid'), side('receiverUid')], onGifts, onError, size);
}

/** The member's completed gifts, sent and received, public or not (wallet history). */
export function subscribeToAllCompletedGifts(
  orgId: OrgId,
  uid: string,
  onGifts: (list: Gift[]) => void,
  onError: (error: Error) => void,
): () => void {
  const side = (field: 'senderUid' | 'receiverUid') =>
    query(
      gifts(orgId),
      where(field, '==', uid),
      where('status', '==', 'completed'),
      orderBy('createdAt', 'desc'),
      limit(MAX_PAGE),
    );
  return union([side('senderUid'), side('receiverUid')], onGifts, onError, Infinity);
}

/** Adds or removes the member's reaction, with the matching ±1. */
export async function writeGiftReaction(
  orgId: OrgId,
  giftId: string,
  emoji: string,
  uid: string,
  add: boolean,
): Promise<void> {
  await updateDoc(
    typedDoc(COLLECTIONS.gifts(orgId), giftId),
    new FieldPath('reactions', emoji),
    add ? arrayUnion(uid) : arrayRemove(uid),
    new FieldPath('reactionCounts', emoji),
    increment(add ? 1 : -1),
  );
}

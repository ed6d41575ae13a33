// The member's wallet and ledger: live reads, older ledger pages by cursor, and the one write the
// client makes to a wallet (clearing the announcement once shown).
import {
  getDocs,
  limit,
  onSnapshot,
  orderBy,
  query,
  runTransaction,
  startAfter,
  type QueryDocumentSnapshot,
} from '@quorvel/backend-client';

import {
  COLLECTIONS,
  db,
  readDate,
  typedCollection,
  typedDoc,
  type OrgId,
  type UserId,
} from '../../../core';
import { sameCelebration, type PendingCelebration } from './celebration';
import type { WeekChange } from './coins';
import type { LedgerEntry } from './ledgerRows';

/** A ledger query never asks for more than this many entries. */
export const LEDGER_PAGE = 25;

export interface Wallet {
  balance?: number;
  pendingCelebration?: PendingCelebration | null;
  weekChange?: WeekChange;
}

type Stored = Record<string, unknown>;

const ledger = (orgId: OrgId, uid: UserId) =>
  typedCollection<Stored>(COLLECTIONS.ledger(orgId, uid));
const walletRef = (orgId: OrgId, uid: UserId) => typedDoc<Wallet>(COLLECTIONS.wallets(orgId), uid);

/** A ledger entry with the snapshot it was read from, the cursor of the next page. */
export type PagedEntry = LedgerEntry & { snapshot: QueryDocumentSnapshot<Stored> };

function readEntry(doc: QueryDocumentSnapshot<Stored>): PagedEntry {
  const data = doc.data();
  return {
    id: doc.id,
    snapshot: doc,
    ...(typeof data.type === 'string' ? { type: data.type } : {}),
    ...(typeof data.source === 'string' ? { source: data.source } : {}),
    ...(typeof data.amount === 'number' ? { amount: data.amount } : {}),
    ...(typeof data.description === 'string' ? { description: data.description } : {}),
    createdAt: data.createdAt == null ? null : readDate(data.createdAt),
  };
}

/** The wallet document, live; null while it does not exist. */
export function subscribeToWallet(
  orgId: OrgId,
  uid: UserId,
  onWallet: (wallet: Wallet | null) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    walletRef(orgId, uid),
    (snapshot) => onWallet(snapshot.data() ?? null),
    onError,
  );
}

/** The newest ledger entries, live, newest first. */
export function subscribeToLedger(
  orgId: OrgId,
  uid: UserId,
  onEntries: (entries: PagedEntry[]) => void,
  onError: (error: Error) => void,
  size = LEDGER_PAGE,
): () => void {
  const newest = query(
    ledger(orgId, uid),
    orderBy('createdAt', 'desc'),
    limit(Math.min(size, LEDGER_PAGE)),
  );
  return onSnapshot(newest, (snapshot) => onEntries(snapshot.docs.map(readEntry)), onError);
}

/** The entries older than `after` (an entry already shown), one page, newest first. */
export async function fetchOlderLedgerEntries(
  orgId: OrgId,
  uid: UserId,
  after: PagedEntry,
  size = LEDGER_PAGE,
): Promise<PagedEntry[]> {
  const older = query(
    ledger(orgId, uid),
    orderBy('createdAt', 'desc'),
    startAfter(after.snapshot),
    limit(Math.min(size, LEDGER_PAGE)),
  );
  const snapshot = await getDocs(older);
  return snapshot.docs.map(readEntry);
}

/**
 * Clears the announcement once the overlay showed `shown`, only if it is still what the wallet
 * holds: a credit merged into it meanwhile keeps it, to be announced next. True when cleared.
 */
export async function clearPendingCelebration(
  orgId: OrgId,
  uid: UserId,
  shown: PendingCelebration,
): Promise<boolean> {
  const ref = walletRef(orgId, uid);
  return runTransaction(db, async (transaction) => {
    const current = await transaction.get(ref);
    if (!sameCelebration(current.data()?.pendingCelebration, shown)) return false;
    transaction.update(ref, { pendingCelebration: null });
    return true;
  });
}

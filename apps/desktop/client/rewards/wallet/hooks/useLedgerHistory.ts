import { useCallback, useEffect, useMemo, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import { toTransactionRow, type TransactionRow } from '../services/ledgerRows';
import {
  fetchOlderLedgerEntries,
  LEDGER_PAGE,
  subscribeToLedger,
  type PagedEntry,
} from '../services/walletService';

export interface LedgerHistory {
  rows: TransactionRow[];
  isLoading: boolean;
  error: Error | null;
  /** Loads the next page of older entries (startAfter the oldest one shown). */
  loadMore: () => void;
  hasMore: boolean;
  isLoadingMore: boolean;
}

const byNewest = (a: PagedEntry, b: PagedEntry) =>
  (b.createdAt?.getTime() ?? Number.MAX_SAFE_INTEGER) -
    (a.createdAt?.getTime() ?? Number.MAX_SAFE_INTEGER) || b.id.localeCompare(a.id);

/**
 * The member's ledger, newest first: the first page live, older pages read on demand. Entries
 * never change once written, so every entry seen stays listed (a new one pushing an entry out of
 * the live page does not hide it).
 */
interface Held {
  /** The member these entries belong to; another member's state reads as loading. */
  source: string;
  entries: Map<string, PagedEntry>;
  loaded: boolean;
  error: Error | null;
  hasMore: boolean;
}

const merged = (held: Held, source: string, page: readonly PagedEntry[]): Held => {
  const entries = new Map(held.source === source ? held.entries : undefined);
  for (const entry of page) entries.set(entry.id, entry);
  return { ...held, source, entries };
};

export function useLedgerHistory(): LedgerHistory {
  const { orgId, uid } = useRequiredAuth();
  const source = `${orgId}/${uid}`;
  const [held, setHeld] = useState<Held>({
    source: '',
    entries: new Map(),
    loaded: false,
    error: null,
    hasMore: false,
  });
  const [isLoadingMore, setIsLoadingMore] = useState(false);
  const current = held.source === source;

  useEffect(() => {
    let first = true;
    return subscribeToLedger(
      orgId,
      uid,
      (page) => {
        const firstPage = first;
        first = false;
        setHeld((previous) => ({
          ...merged(
            previous.source === source ? previous : { ...previous, error: null },
            source,
            page,
          ),
          loaded: true,
          hasMore: firstPage ? page.length >= LEDGER_PAGE : previous.hasMore,
        }));
      },
      (failure) => {
        console.error('[wallet] ledger subscription error:', failure);
        setHeld((previous) => ({
          ...merged(previous, source, []),
          loaded: true,
          error: failure,
        }));
      },
    );
  }, [orgId, uid, source]);

  const sorted = useMemo(
    () => (current ? [...held.entries.values()].sort(byNewest) : []),
    [current, held.entries],
  );

  const loadMore = useCallback(() => {
    const oldest = sorted.at(-1);
    if (!oldest || isLoadingMore) return;
    setIsLoadingMore(true);
    fetchOlderLedgerEntries(orgId, uid, oldest)
      .then((older) => {
        setHeld((previous) => ({
          ...merged(previous, source, older),
          hasMore: older.length >= LEDGER_PAGE,
        }));
      })
      .catch((failure: unknown) => {
        console.error('[wallet] older entries failed:', failure);
        setHeld((previous) => ({
          ...previous,
          error: failure instanceof Error ? failure : new Error(String(failure)),
        }));
      })
      .finally(() => setIsLoadingMore(false));
  }, [orgId, uid, source, sorted, isLoadingMore]);

  const rows = useMemo(() => {
    const now = new Date();
    return sorted.flatMap((entry) => toTransactionRow(entry, now) ?? []);
  }, [sorted]);

  return {
    rows,
    isLoading: !current || !held.loaded,
    error: current ? held.error : null,
    loadMore,
    hasMore: current && held.hasMore,
    isLoadingMore,
  };
}

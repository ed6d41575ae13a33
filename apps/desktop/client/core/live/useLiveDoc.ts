import {
  onSnapshot,
  queryEqual,
  type DocumentReference,
  type Query,
} from '@quorvel/backend-client';
import { useState } from 'react';

import { useLive, type LoadState } from './useLive';

export type WithId<T> = T & { id: string };

/** One document, live: its data with its id, or null while it does not exist. */
export function useLiveDoc<T>(ref: DocumentReference<T> | null): LoadState<WithId<T> | null> {
  return useLive<WithId<T> | null>(ref?.path ?? null, (onData, onError) => {
    if (!ref) return () => {};
    return onSnapshot(
      ref,
      (snapshot) => {
        const data = snapshot.data();
        onData(data === undefined ? null : { ...data, id: snapshot.id });
      },
      onError,
    );
  });
}

/** The documents of a query, live, in the query's order. */
export function useLiveQuery<T>(query: Query<T> | null): LoadState<WithId<T>[]> {
  const source = useSameWhileEqual(query);
  return useLive<WithId<T>[]>(source, (onData, onError) => {
    if (!source) return () => {};
    return onSnapshot(
      source,
      (snapshot) => onData(snapshot.docs.map((doc) => ({ ...doc.data(), id: doc.id }))),
      onError,
    );
  });
}

/** The same query object for as long as an equal query is passed, so it can key a listener. */
function useSameWhileEqual<T>(query: Query<T> | null): Query<T> | null {
  const [kept, setKept] = useState(query);
  const same = query === kept || (query !== null && kept !== null && queryEqual(query, kept));
  if (!same) setKept(query);
  return same ? kept : query;
}

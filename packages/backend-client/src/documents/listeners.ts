// Live snapshots of a document or a query over the client's shared WebSocket.
import type { BackendError } from '../internal/errors';
import { DocumentReference, type Query } from './reference';
import {
  computeChanges,
  QuerySnapshot,
  type DocumentSnapshot,
  type QueryDocumentSnapshot,
} from './snapshot';
import type { SnapshotMessage, TargetRequest } from './listen-connection';
import { documentSnapshot, queryDocumentSnapshot, wireQuery } from './wire-documents';

export type Unsubscribe = () => void;

export interface SnapshotListenOptions {
  readonly includeMetadataChanges?: boolean;
}

export interface Observer<S> {
  next?: (snapshot: S) => void;
  error?: (error: BackendError) => void;
  complete?: () => void;
}

type Callbacks<S> = [
  Observer<S> | ((snapshot: S) => void),
  ((error: BackendError) => void)?,
  (() => void)?,
];

export function onSnapshot<T>(
  reference: DocumentReference<T>,
  observer: Observer<DocumentSnapshot<T>>,
): Unsubscribe;
export function onSnapshot<T>(
  reference: DocumentReference<T>,
  options: SnapshotListenOptions,
  observer: Observer<DocumentSnapshot<T>>,
): Unsubscribe;
export function onSnapshot<T>(
  reference: DocumentReference<T>,
  onNext: (snapshot: DocumentSnapshot<T>) => void,
  onError?: (error: BackendError) => void,
  onCompletion?: () => void,
): Unsubscribe;
export function onSnapshot<T>(
  reference: DocumentReference<T>,
  options: SnapshotListenOptions,
  onNext: (snapshot: DocumentSnapshot<T>) => void,
  onError?: (error: BackendError) => void,
  onCompletion?: () => void,
): Unsubscribe;
export function onSnapshot<T>(query: Query<T>, observer: Observer<QuerySnapshot<T>>): Unsubscribe;
export function onSnapshot<T>(
  query: Query<T>,
  options: SnapshotListenOptions,
  observer: Observer<QuerySnapshot<T>>,
): Unsubscribe;
export function onSnapshot<T>(
  query: Query<T>,
  onNext: (snapshot: QuerySnapshot<T>) => void,
  onError?: (error: BackendError) => void,
  onCompletion?: () => void,
): Unsubscribe;
export function onSnapshot<T>(
  query: Query<T>,
  options: SnapshotListenOptions,
  onNext: (snapshot: QuerySnapshot<T>) => void,
  onError?: (error: BackendError) => void,
  onCompletion?: () => void,
): Unsubscribe;
export function onSnapshot<T>(
  target: DocumentReference<T> | Query<T>,
  ...args: unknown[]
): Unsubscribe {
  const first = args[0];
  const rest = (
    typeof first === 'object' && first !== null && !isObserver(first) ? args.slice(1) : args
  ) as Callbacks<unknown>;
  const observer: Observer<unknown> =
    typeof rest[0] === 'function' ? { next: rest[0], error: rest[1], complete: rest[2] } : rest[0];

  const firestore = target.firestore;
  let deliver: (message: SnapshotMessage) => unknown;
  let request: TargetRequest;
  if (target instanceof DocumentReference) {
    request = { document: target.path };
    deliver = (message) =>
      message.document ? documentSnapshot(target, message.document) : undefined;
  } else {
    request = { query: wireQuery(target) };
    let previous: QueryDocumentSnapshot<T>[] = [];
    deliver = (message) => {
      const docs = (message.documents ?? []).map((wire) =>
        queryDocumentSnapshot<T>(firestore, wire),
      );
      const changes = computeChanges(previous, docs);
      previous = docs;
      return new QuerySnapshot(target, docs, changes);
    };
  }

  let active = true;
  const connection = firestore._listen();
  const targetId = connection.add({
    request,
    onSnapshot(message) {
      const snapshot = deliver(message);
      if (active && snapshot) guard(() => observer.next?.(snapshot));
    },
    onError(error) {
      if (!active) return;
      active = false;
      guard(() => observer.error?.(error));
    },
  });
  return () => {
    if (!active) return;
    active = false;
    connection.remove(targetId);
  };
}

function isObserver(value: object): boolean {
  return 'next' in value || 'error' in value || 'complete' in value;
}

/** A listener's own fault must not break the connection shared with every other listener. */
function guard(callback: () => void): void {
  try {
    callback();
  } catch (error) {
    console.error('[backend-client] snapshot listener threw:', error);
  }
}

import {
  collection,
  doc,
  type CollectionReference,
  type DocumentData,
  type DocumentReference,
} from '@quorvel/backend-client';

import { db } from './instances';

/** A typed reference to the document `id` of the collection at `collectionPath`. */
export function typedDoc<T = DocumentData>(
  collectionPath: string,
  id: string,
): DocumentReference<T> {
  return doc(db, collectionPath, id) as DocumentReference<T>;
}

/** A typed reference to the collection at `collectionPath`. */
export function typedCollection<T = DocumentData>(collectionPath: string): CollectionReference<T> {
  return collection(db, collectionPath) as CollectionReference<T>;
}

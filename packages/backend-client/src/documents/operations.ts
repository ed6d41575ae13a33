// One-shot reads and writes of documents and queries.
import type { WireDocument } from './encoding';
import type { FieldPath } from './field-path';
import {
  CollectionReference,
  doc,
  DocumentReference,
  type DocumentData,
  type Query,
} from './reference';
import { computeChanges, type DocumentSnapshot, QuerySnapshot } from './snapshot';
import {
  deleteWrite,
  setWrite,
  updateWrite,
  type PartialWithFieldValue,
  type SetOptions,
  type UpdateData,
  type WireWrite,
  type WithFieldValue,
} from './writes';
import { documentSnapshot, queryDocumentSnapshot, wireQuery } from './wire-documents';

export async function getDoc<T>(reference: DocumentReference<T>): Promise<DocumentSnapshot<T>> {
  const answer = await reference.firestore._post<{ document: WireDocument }>('get', {
    path: reference.path,
  });
  return documentSnapshot(reference, answer.document);
}

export async function getDocs<T>(query: Query<T>): Promise<QuerySnapshot<T>> {
  const answer = await query.firestore._post<{ documents: WireDocument[] }>('query', {
    query: wireQuery(query),
  });
  const docs = answer.documents.map((wire) => queryDocumentSnapshot<T>(query.firestore, wire));
  return new QuerySnapshot(query, docs, computeChanges([], docs));
}

export function setDoc<T>(reference: DocumentReference<T>, data: WithFieldValue<T>): Promise<void>;
export function setDoc<T>(
  reference: DocumentReference<T>,
  data: PartialWithFieldValue<T>,
  options: SetOptions,
): Promise<void>;
export function setDoc<T>(
  reference: DocumentReference<T>,
  data: PartialWithFieldValue<T>,
  options?: SetOptions,
): Promise<void> {
  return commit(reference, [setWrite(reference, data as DocumentData, options)]);
}

export function updateDoc<T>(reference: DocumentReference<T>, data: UpdateData<T>): Promise<void>;
export function updateDoc<T>(
  reference: DocumentReference<T>,
  field: string | FieldPath,
  value: unknown,
  ...moreFieldsAndValues: unknown[]
): Promise<void>;
export function updateDoc<T>(
  reference: DocumentReference<T>,
  dataOrField: object | string | FieldPath,
  ...moreFieldsAndValues: unknown[]
): Promise<void> {
  return commit(reference, [updateWrite(reference, dataOrField, moreFieldsAndValues)]);
}

export function deleteDoc<T>(reference: DocumentReference<T>): Promise<void> {
  return commit(reference, [deleteWrite(reference)]);
}

/** Creates a document with a generated id in the collection and returns its reference. */
export async function addDoc<T>(
  reference: CollectionReference<T>,
  data: WithFieldValue<T>,
): Promise<DocumentReference<T>> {
  const created = doc(reference) as DocumentReference<T>;
  const write = setWrite(created, data as DocumentData);
  write.precondition = { exists: false };
  await commit(created, [write]);
  return created;
}

async function commit(reference: DocumentReference<unknown>, writes: WireWrite[]): Promise<void> {
  await reference.firestore._post('commit', { writes });
}

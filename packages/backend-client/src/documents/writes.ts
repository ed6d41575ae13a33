// Building the wire form of set, update and delete writes.
import { BackendError } from '../internal/errors';
import { encodeData, encodeValue, type WireValue } from './encoding';
import { FieldPath, fieldSegments } from './field-path';
import type { DocumentData, DocumentReference } from './reference';

export interface SetOptions {
  readonly merge?: boolean;
}

type Primitive = string | number | boolean | undefined | null;

/** Data for setDoc/addDoc: the model, where any field may also be a FieldValue sentinel. */
export type WithFieldValue<T> =
  | T
  | (T extends Primitive
      ? T
      : T extends object
        ? { [K in keyof T]: WithFieldValue<T[K]> | import('./field-value').FieldValue }
        : never);

/** Data for setDoc with merge: any subset of the model, sentinels allowed. */
export type PartialWithFieldValue<T> =
  | Partial<T>
  | (T extends Primitive
      ? T
      : T extends object
        ? { [K in keyof T]?: PartialWithFieldValue<T[K]> | import('./field-value').FieldValue }
        : never);

/** Data for updateDoc: keys are field paths ("a.b"), values may be sentinels. */
export type UpdateData<T> =
  { [K in keyof T]?: T[K] | import('./field-value').FieldValue } | { [fieldPath: string]: unknown };

export type WirePrecondition = { exists: boolean } | { updateTime: WireValue };

export interface WireWrite {
  op: 'set' | 'update' | 'delete';
  path: string;
  data?: Record<string, WireValue>;
  merge?: boolean;
  fields?: { path: string[]; value: WireValue }[];
  precondition?: WirePrecondition;
}

export function setWrite(
  ref: DocumentReference<unknown>,
  data: DocumentData,
  options: SetOptions = {},
): WireWrite {
  const merge = options.merge === true;
  const write: WireWrite = {
    op: 'set',
    path: ref.path,
    data: encodeData(data, merge ? 'merge' : 'write'),
  };
  if (merge) write.merge = true;
  return write;
}

/** Accepts `(data)` or `(field, value, field, value, ...)` like the modular SDKs. */
export function updateWrite(
  ref: DocumentReference<unknown>,
  dataOrField: object | string | FieldPath,
  moreFieldsAndValues: unknown[],
): WireWrite {
  const pairs: [string[], unknown][] = [];
  if (typeof dataOrField === 'string' || dataOrField instanceof FieldPath) {
    const args = [dataOrField, ...moreFieldsAndValues];
    if (args.length % 2 !== 0) {
      throw new BackendError('invalid-argument', 'updateDoc needs a value for every field path');
    }
    for (let i = 0; i < args.length; i += 2) {
      pairs.push([fieldSegments(args[i] as string | FieldPath), args[i + 1]]);
    }
  } else {
    for (const [key, value] of Object.entries(dataOrField)) pairs.push([fieldSegments(key), value]);
  }
  const fields = pairs
    .filter(([, value]) => value !== undefined)
    .map(([path, value]) => ({ path, value: encodeValue(value, 'merge') }));
  if (fields.length === 0) {
    throw new BackendError('invalid-argument', 'updateDoc needs at least one field');
  }
  return { op: 'update', path: ref.path, fields };
}

export function deleteWrite(ref: DocumentReference<unknown>): WireWrite {
  return { op: 'delete', path: ref.path };
}

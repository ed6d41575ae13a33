// Turning wire documents into snapshots, and query specs into wire queries.
import { BackendError } from '../internal/errors';
import {
  decodeTimestamp,
  decodeValue,
  encodeValue,
  type WireDocument,
  type WireValue,
} from './encoding';
import { FieldPath } from './field-path';
import type { Firestore } from './firestore';
import { DocumentReference, type Query } from './reference';
import { DocumentSnapshot, QueryDocumentSnapshot } from './snapshot';

export function documentSnapshot<T>(
  ref: DocumentReference<T>,
  wire: WireDocument,
): DocumentSnapshot<T> {
  return new DocumentSnapshot<T>(ref, wireData(wire), wireVersion(wire));
}

export function queryDocumentSnapshot<T>(
  firestore: Firestore,
  wire: WireDocument,
): QueryDocumentSnapshot<T> {
  const ref = new DocumentReference<T>(firestore, wire.path.split('/'));
  return new QueryDocumentSnapshot<T>(ref, wireData(wire) ?? {}, wireVersion(wire));
}

function wireData(wire: WireDocument): Record<string, unknown> | undefined {
  if (!wire.exists) return undefined;
  return (decodeValue(wire.data ?? {}) ?? {}) as Record<string, unknown>;
}

function wireVersion(wire: WireDocument) {
  return {
    createTime: wire.createTime && decodeTimestamp(wire.createTime),
    updateTime: wire.updateTime && decodeTimestamp(wire.updateTime),
    version: wire.version,
  };
}

export interface WireQuery {
  collection: string;
  where?: { field: string[]; op: string; value: WireValue }[];
  orderBy?: { field: string[]; direction: string }[];
  limit?: number;
  startAfter?: WireValue[];
}

export function wireQuery(query: Query<unknown>): WireQuery {
  const spec = query._spec;
  const wire: WireQuery = { collection: query._collectionPath };
  if (spec.filters.length) {
    wire.where = spec.filters.map((filter) => ({
      field: [...filter.field],
      op: filter.op,
      value: encodeValue(filter.value),
    }));
  }
  if (spec.orders.length) {
    wire.orderBy = spec.orders.map((order) => ({
      field: [...order.field],
      direction: order.direction,
    }));
  }
  if (spec.limit !== undefined) wire.limit = spec.limit;
  const cursor = spec.startAfter;
  if (cursor) {
    if ('values' in cursor) {
      wire.startAfter = cursor.values.map((value) => encodeValue(value));
    } else {
      const snapshot = cursor.snapshot;
      const values = spec.orders.map((order) => {
        if (isDocumentId(order.field)) return snapshot.id;
        const value = snapshot.get(new FieldPath(...order.field));
        if (value === undefined) {
          throw new BackendError(
            'invalid-argument',
            `startAfter: the document has no field "${order.field.join('.')}" to resume from`,
          );
        }
        return encodeValue(value);
      });
      if (!spec.orders.some((order) => isDocumentId(order.field))) values.push(snapshot.id);
      wire.startAfter = values;
    }
  }
  return wire;
}

function isDocumentId(field: readonly string[]): boolean {
  return field.length === 1 && field[0] === '__name__';
}

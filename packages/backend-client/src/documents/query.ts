// Query constraints: each returns a new query, the original is never changed.
import { BackendError } from '../internal/errors';
import type { CursorSnapshot, OrderByDirection, QuerySpec, WhereFilterOp } from './reference';
import { Query } from './reference';
import { fieldSegments, type FieldPath } from './field-path';

export type QueryConstraintType = 'where' | 'orderBy' | 'limit' | 'startAfter';

export class QueryConstraint {
  constructor(
    readonly type: QueryConstraintType,
    /** @internal */ readonly _apply: (spec: QuerySpec) => QuerySpec,
  ) {}
}

/** The largest number of values an `in` filter accepts. */
export const MAX_IN_VALUES = 10;

export function where(
  fieldPath: string | FieldPath,
  opStr: WhereFilterOp,
  value: unknown,
): QueryConstraint {
  if (opStr !== '==' && opStr !== 'in' && opStr !== 'array-contains') {
    throw new BackendError('invalid-argument', `Unsupported filter operator "${String(opStr)}"`);
  }
  if (opStr === 'in') {
    if (!Array.isArray(value) || value.length === 0 || value.length > MAX_IN_VALUES) {
      throw new BackendError(
        'invalid-argument',
        `An "in" filter takes a non-empty array of at most ${MAX_IN_VALUES} values`,
      );
    }
  }
  const field = fieldSegments(fieldPath);
  return new QueryConstraint('where', (spec) => ({
    ...spec,
    filters: [...spec.filters, { field, op: opStr, value }],
  }));
}

export function orderBy(
  fieldPath: string | FieldPath,
  directionStr: OrderByDirection = 'asc',
): QueryConstraint {
  const field = fieldSegments(fieldPath);
  if (directionStr !== 'asc' && directionStr !== 'desc') {
    throw new BackendError('invalid-argument', `Invalid order direction "${String(directionStr)}"`);
  }
  return new QueryConstraint('orderBy', (spec) => ({
    ...spec,
    orders: [...spec.orders, { field, direction: directionStr }],
  }));
}

export function limit(count: number): QueryConstraint {
  if (!Number.isInteger(count) || count <= 0) {
    throw new BackendError('invalid-argument', `limit must be a positive integer, got ${count}`);
  }
  return new QueryConstraint('limit', (spec) => ({ ...spec, limit: count }));
}

/**
 * Resumes after a document (its values for the query's orderBy fields, then its id)
 * or after explicit values given in orderBy order.
 */
export function startAfter(snapshot: CursorSnapshot): QueryConstraint;
export function startAfter(...fieldValues: unknown[]): QueryConstraint;
export function startAfter(...args: unknown[]): QueryConstraint {
  const first = args[0] as CursorSnapshot | undefined;
  const isSnapshot =
    args.length === 1 && !!first && typeof first === 'object' && typeof first.exists === 'function';
  if (isSnapshot && !first.exists()) {
    throw new BackendError('invalid-argument', 'startAfter needs an existing document');
  }
  const cursor = isSnapshot ? { snapshot: first } : { values: args };
  return new QueryConstraint('startAfter', (spec) => ({ ...spec, startAfter: cursor }));
}

export function query<T>(base: Query<T>, ...constraints: QueryConstraint[]): Query<T> {
  let spec = base._spec;
  for (const constraint of constraints) spec = constraint._apply(spec);
  return new Query<T>(base.firestore, base._collectionPath, spec);
}

export function queryEqual(left: Query<unknown>, right: Query<unknown>): boolean {
  return (
    left.firestore === right.firestore &&
    left._collectionPath === right._collectionPath &&
    JSON.stringify(left._spec) === JSON.stringify(right._spec)
  );
}

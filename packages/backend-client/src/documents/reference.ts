// References to documents and collections, and the immutable query value they share.
import { BackendError } from '../internal/errors';
import type { FieldPath } from './field-path';
import type { Firestore } from './firestore';
import { autoId, joinPath } from './path';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type DocumentData = { [field: string]: any };

export type WhereFilterOp = '==' | 'in' | 'array-contains';
export type OrderByDirection = 'asc' | 'desc';

export interface Filter {
  /** Field path as map keys; ["__name__"] is the document id. */
  field: readonly string[];
  op: WhereFilterOp;
  value: unknown;
}

export interface Order {
  field: readonly string[];
  direction: OrderByDirection;
}

/** What a query asks for; references share it and constraints copy it. */
export interface QuerySpec {
  readonly filters: readonly Filter[];
  readonly orders: readonly Order[];
  readonly limit?: number;
  /** Cursor: either explicit order values or a document snapshot to resume after. */
  readonly startAfter?: { values: readonly unknown[] } | { snapshot: CursorSnapshot };
}

/** The parts of a document snapshot a cursor needs (kept structural to avoid a cycle). */
export interface CursorSnapshot {
  readonly id: string;
  get(fieldPath: FieldPath): unknown;
  exists(): boolean;
}

const EMPTY_SPEC: QuerySpec = { filters: [], orders: [] };

export class Query<T = DocumentData> {
  readonly type: 'query' | 'collection' = 'query';

  constructor(
    readonly firestore: Firestore,
    /** Path of the collection queried. */
    readonly _collectionPath: string,
    readonly _spec: QuerySpec = EMPTY_SPEC,
  ) {}

  /** Marker so that Query<A> and Query<B> stay distinct types. */
  declare readonly _dataType?: T;
}

export class CollectionReference<T = DocumentData> extends Query<T> {
  override readonly type = 'collection' as const;
  readonly id: string;
  readonly path: string;

  constructor(firestore: Firestore, segments: string[]) {
    super(firestore, segments.join('/'));
    this.path = segments.join('/');
    this.id = segments[segments.length - 1] ?? '';
  }

  get parent(): DocumentReference<DocumentData> | null {
    const segments = this.path.split('/');
    return segments.length > 1
      ? new DocumentReference(this.firestore, segments.slice(0, -1))
      : null;
  }
}

export class DocumentReference<T = DocumentData> {
  readonly type = 'document' as const;
  readonly id: string;
  readonly path: string;

  constructor(
    readonly firestore: Firestore,
    segments: string[],
  ) {
    this.path = segments.join('/');
    this.id = segments[segments.length - 1] ?? '';
  }

  get parent(): CollectionReference<T> {
    return new CollectionReference<T>(this.firestore, this.path.split('/').slice(0, -1));
  }

  declare readonly _dataType?: T;
}

type Parent = Firestore | DocumentReference<unknown> | CollectionReference<unknown>;

function resolve(parent: Parent, path: string, more: string[]): [Firestore, string[]] {
  if (parent instanceof DocumentReference || parent instanceof CollectionReference) {
    return [parent.firestore, joinPath(parent.path, [path, ...more])];
  }
  return [parent, joinPath(path, more)];
}

export function collection(
  parent: Parent,
  path: string,
  ...pathSegments: string[]
): CollectionReference<DocumentData> {
  const [firestore, segments] = resolve(parent, path, pathSegments);
  if (segments.length % 2 !== 1) {
    throw new BackendError('invalid-argument', `"${segments.join('/')}" is not a collection path`);
  }
  return new CollectionReference(firestore, segments);
}

export function doc<T = DocumentData>(reference: CollectionReference<T>): DocumentReference<T>;
export function doc(
  parent: Parent,
  path: string,
  ...pathSegments: string[]
): DocumentReference<DocumentData>;
export function doc(
  parent: Parent,
  path?: string,
  ...pathSegments: string[]
): DocumentReference<unknown> {
  const [firestore, segments] = resolve(parent, path ?? autoId(), pathSegments);
  if (segments.length === 0 || segments.length % 2 !== 0) {
    throw new BackendError('invalid-argument', `"${segments.join('/')}" is not a document path`);
  }
  return new DocumentReference(firestore, segments);
}

export function refEqual(
  left: DocumentReference<unknown> | CollectionReference<unknown>,
  right: DocumentReference<unknown> | CollectionReference<unknown>,
): boolean {
  return left.type === right.type && left.path === right.path && left.firestore === right.firestore;
}

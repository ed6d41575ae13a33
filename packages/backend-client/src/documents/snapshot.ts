// Read results: one document, or the ordered documents of a query with the changes since the last.
import { fieldSegments, type FieldPath } from './field-path';
import type { DocumentData, DocumentReference, Query } from './reference';
import type { Timestamp } from './timestamp';

/** A deep copy of plain objects and arrays; class instances (Timestamp, references) are immutable and shared. */
export function copyValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(copyValue);
  if (
    value !== null &&
    typeof value === 'object' &&
    Object.getPrototypeOf(value) === Object.prototype
  ) {
    const copy: Record<string, unknown> = {};
    for (const [key, field] of Object.entries(value)) copy[key] = copyValue(field);
    return copy;
  }
  return value;
}

export interface SnapshotMetadata {
  readonly hasPendingWrites: boolean;
  readonly fromCache: boolean;
}

const METADATA: SnapshotMetadata = { hasPendingWrites: false, fromCache: false };

/** Version facts the backend keeps for a stored document. */
export interface DocumentVersion {
  readonly createTime?: Timestamp;
  readonly updateTime?: Timestamp;
  /** Opaque version token; changes on every write. */
  readonly version?: string | number;
}

export class DocumentSnapshot<T = DocumentData> {
  readonly metadata: SnapshotMetadata = METADATA;

  constructor(
    readonly ref: DocumentReference<T>,
    /** @internal decoded fields, undefined when the document does not exist */
    readonly _data: DocumentData | undefined,
    /** @internal */ readonly _version: DocumentVersion = {},
  ) {}

  get id(): string {
    return this.ref.id;
  }

  exists(): this is QueryDocumentSnapshot<T> {
    return this._data !== undefined;
  }

  data(): T | undefined {
    return this._data === undefined ? undefined : (copyValue(this._data) as T);
  }

  /** A field by dotted path ("a.b.c") or FieldPath, or undefined. */
  get(fieldPath: string | FieldPath): unknown {
    let value: unknown = this._data;
    for (const part of fieldSegments(fieldPath)) {
      if (value === null || typeof value !== 'object') return undefined;
      value = (value as Record<string, unknown>)[part];
    }
    return value;
  }
}

export class QueryDocumentSnapshot<T = DocumentData> extends DocumentSnapshot<T> {
  override data(): T {
    return super.data() as T;
  }
}

export type DocumentChangeType = 'added' | 'removed' | 'modified';

export interface DocumentChange<T = DocumentData> {
  readonly type: DocumentChangeType;
  readonly doc: QueryDocumentSnapshot<T>;
  /** Index in the previous snapshot, -1 for an added document. */
  readonly oldIndex: number;
  /** Index in this snapshot, -1 for a removed document. */
  readonly newIndex: number;
}

export class QuerySnapshot<T = DocumentData> {
  readonly metadata: SnapshotMetadata = METADATA;

  constructor(
    readonly query: Query<T>,
    readonly docs: QueryDocumentSnapshot<T>[],
    /** @internal */ private readonly _changes: DocumentChange<T>[],
  ) {}

  get size(): number {
    return this.docs.length;
  }

  get empty(): boolean {
    return this.docs.length === 0;
  }

  forEach(callback: (result: QueryDocumentSnapshot<T>) => void): void {
    this.docs.forEach((snapshot) => callback(snapshot));
  }

  docChanges(): DocumentChange<T>[] {
    return [...this._changes];
  }
}

function sameVersion(left: DocumentSnapshot<unknown>, right: DocumentSnapshot<unknown>): boolean {
  const a = left._version;
  const b = right._version;
  if (a.version !== undefined || b.version !== undefined) return a.version === b.version;
  if (a.updateTime && b.updateTime) return a.updateTime.isEqual(b.updateTime);
  return JSON.stringify(left._data) === JSON.stringify(right._data);
}

/**
 * The changes that turn `previous` into `next`: removals first (indexes shrinking as they go),
 * then additions and modifications in the new order, as the modular SDKs report them.
 */
export function computeChanges<T>(
  previous: readonly QueryDocumentSnapshot<T>[],
  next: readonly QueryDocumentSnapshot<T>[],
): DocumentChange<T>[] {
  const changes: DocumentChange<T>[] = [];
  const nextPaths = new Set(next.map((snapshot) => snapshot.ref.path));
  const working = previous.map((snapshot) => snapshot.ref.path);
  previous.forEach((snapshot) => {
    if (nextPaths.has(snapshot.ref.path)) return;
    const oldIndex = working.indexOf(snapshot.ref.path);
    working.splice(oldIndex, 1);
    changes.push({ type: 'removed', doc: snapshot, oldIndex, newIndex: -1 });
  });
  const before = new Map(previous.map((snapshot) => [snapshot.ref.path, snapshot]));
  next.forEach((snapshot, newIndex) => {
    const old = before.get(snapshot.ref.path);
    if (!old) {
      working.splice(newIndex, 0, snapshot.ref.path);
      changes.push({ type: 'added', doc: snapshot, oldIndex: -1, newIndex });
      return;
    }
    const oldIndex = working.indexOf(snapshot.ref.path);
    if (sameVersion(old, snapshot) && oldIndex === newIndex) return;
    working.splice(oldIndex, 1);
    working.splice(newIndex, 0, snapshot.ref.path);
    changes.push({ type: 'modified', doc: snapshot, oldIndex, newIndex });
  });
  return changes;
}

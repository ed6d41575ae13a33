// Several writes committed atomically: all of them or none.
import { BackendError } from '../internal/errors';
import type { FieldPath } from './field-path';
import type { Firestore } from './firestore';
import type { DocumentData, DocumentReference } from './reference';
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

/** Collects writes; shared by WriteBatch and Transaction. */
export class WriteCollector {
  /** @internal */ readonly _writes: WireWrite[] = [];

  set<T>(reference: DocumentReference<T>, data: WithFieldValue<T>): this;
  set<T>(
    reference: DocumentReference<T>,
    data: PartialWithFieldValue<T>,
    options: SetOptions,
  ): this;
  set<T>(
    reference: DocumentReference<T>,
    data: PartialWithFieldValue<T>,
    options?: SetOptions,
  ): this {
    this._writes.push(setWrite(reference, data as DocumentData, options));
    return this;
  }

  update<T>(reference: DocumentReference<T>, data: UpdateData<T>): this;
  update<T>(
    reference: DocumentReference<T>,
    field: string | FieldPath,
    value: unknown,
    ...moreFieldsAndValues: unknown[]
  ): this;
  update<T>(
    reference: DocumentReference<T>,
    dataOrField: object | string | FieldPath,
    ...moreFieldsAndValues: unknown[]
  ): this {
    this._writes.push(updateWrite(reference, dataOrField, moreFieldsAndValues));
    return this;
  }

  delete<T>(reference: DocumentReference<T>): this {
    this._writes.push(deleteWrite(reference));
    return this;
  }
}

export class WriteBatch extends WriteCollector {
  private committed = false;

  /** @internal */
  constructor(private readonly firestore: Firestore) {
    super();
  }

  async commit(): Promise<void> {
    if (this.committed)
      throw new BackendError('failed-precondition', 'This batch was already committed');
    this.committed = true;
    if (this._writes.length === 0) return;
    await this.firestore._post('commit', { writes: this._writes });
  }
}

export function writeBatch(firestore: Firestore): WriteBatch {
  return new WriteBatch(firestore);
}

// Optimistic transactions: reads record versions, the commit fails with "aborted" when one changed,
// and the whole function runs again.
import { BackendError } from '../internal/errors';
import { sleep } from '../internal/backoff';
import { WriteCollector } from './batch';
import type { WireDocument } from './encoding';
import type { Firestore } from './firestore';
import type { DocumentReference } from './reference';
import type { DocumentSnapshot } from './snapshot';
import { documentSnapshot } from './wire-documents';

export interface TransactionOptions {
  /** Attempts in all, the first included (default 5). */
  readonly maxAttempts?: number;
}

export class Transaction extends WriteCollector {
  /** @internal */
  constructor(
    private readonly firestore: Firestore,
    /** @internal */ readonly _id: string,
  ) {
    super();
  }

  async get<T>(reference: DocumentReference<T>): Promise<DocumentSnapshot<T>> {
    if (this._writes.length > 0) {
      throw new BackendError(
        'invalid-argument',
        'A transaction must do all its reads before its writes',
      );
    }
    const answer = await this.firestore._post<{ document: WireDocument }>('get', {
      path: reference.path,
      transaction: this._id,
    });
    return documentSnapshot(reference, answer.document);
  }
}

export async function runTransaction<T>(
  firestore: Firestore,
  updateFunction: (transaction: Transaction) => Promise<T>,
  options: TransactionOptions = {},
): Promise<T> {
  const maxAttempts = Math.max(1, options.maxAttempts ?? 5);
  for (let attempt = 1; ; attempt++) {
    let id: string | undefined;
    try {
      id = (await firestore._post<{ transaction: string }>('beginTransaction', {})).transaction;
      const transaction = new Transaction(firestore, id);
      const result = await updateFunction(transaction);
      if (transaction._writes.length === 0) {
        release(firestore, id);
      } else {
        await firestore._post('commit', { writes: transaction._writes, transaction: id });
      }
      return result;
    } catch (error) {
      const conflicted = error instanceof BackendError && error.code === 'aborted';
      if (id !== undefined && !conflicted) release(firestore, id);
      if (!conflicted || attempt >= maxAttempts) throw error;
      // Random back-off so that racing clients do not collide again.
      await sleep(Math.random() * 50 * 2 ** attempt);
    }
  }
}

/** Frees a transaction the server still holds; failures do not matter (it expires anyway). */
function release(firestore: Firestore, id: string): void {
  firestore._post('rollback', { transaction: id }).catch(() => undefined);
}

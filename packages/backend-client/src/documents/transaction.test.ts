import { describe, expect, it } from 'vitest';
import { BackendError } from '../internal/errors';
import type { Firestore } from './firestore';
import { doc } from './reference';
import { runTransaction } from './transaction';

/** A stand-in for the server's transaction endpoints whose commits fail with `commitError`. */
function serverStub(commitError: (attempt: number) => BackendError | undefined) {
  const calls: string[] = [];
  let commits = 0;
  const firestore = {
    async _post(endpoint: string) {
      calls.push(endpoint);
      if (endpoint === 'beginTransaction') return { transaction: `t${calls.length}` };
      if (endpoint === 'get') return { document: { path: 'c/d', id: 'd', exists: false } };
      if (endpoint === 'commit') {
        const error = commitError(++commits);
        if (error) throw error;
      }
      return {};
    },
  } as unknown as Firestore;
  return { firestore, calls };
}

describe('runTransaction', () => {
  it('retries a conflict and returns the result of the attempt that committed', async () => {
    const { firestore } = serverStub((n) =>
      n < 3 ? new BackendError('aborted', 'conflit') : undefined,
    );
    let attempts = 0;
    const result = await runTransaction(firestore, async (transaction) => {
      attempts++;
      await transaction.get(doc(firestore, 'c/d'));
      transaction.set(doc(firestore, 'c/d'), { attempts });
      return attempts;
    });
    expect(result).toBe(3);
  });

  it('gives up after five attempts with the aborted error', async () => {
    const { firestore, calls } = serverStub(() => new BackendError('aborted', 'conflit'));
    const failure = runTransaction(firestore, async (transaction) => {
      transaction.delete(doc(firestore, 'c/d'));
    });
    await expect(failure).rejects.toMatchObject({ code: 'aborted' });
    expect(calls.filter((call) => call === 'commit')).toHaveLength(5);
  });

  it('does not retry other failures, and releases the transaction', async () => {
    const { firestore, calls } = serverStub(() => new BackendError('permission-denied', 'refusé'));
    const failure = runTransaction(firestore, async (transaction) => {
      transaction.delete(doc(firestore, 'c/d'));
    });
    await expect(failure).rejects.toMatchObject({ code: 'permission-denied' });
    expect(calls).toEqual(['beginTransaction', 'commit', 'rollback']);
  });

  it('refuses a read after a write', async () => {
    const { firestore } = serverStub(() => undefined);
    const failure = runTransaction(firestore, async (transaction) => {
      transaction.delete(doc(firestore, 'c/d'));
      await transaction.get(doc(firestore, 'c/d'));
    });
    await expect(failure).rejects.toMatchObject({ code: 'invalid-argument' });
  });
});

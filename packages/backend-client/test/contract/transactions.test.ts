// Optimistic transactions against the real server: a conflicting commit is retried.
import { afterAll, describe, expect, it } from 'vitest';
import { doc, getDoc, runTransaction, serverTimestamp, setDoc } from '../../src/index';
import { closeClients, type Client } from './support/clients';
import { startServer, type TestServer } from './support/server';
import { checkinData, checkinPath, memberClient } from './support/world';

const server: TestServer = await startServer();

afterAll(async () => {
  await closeClients();
  await server.stop();
});

/** The check-in's create-if-absent: reads the document, creates it only when missing. */
function createCheckinOnce(client: Client, uid: string, onRead?: () => Promise<void>) {
  let attempts = 0;
  const outcome = runTransaction(client.db, async (transaction) => {
    attempts++;
    const ref = doc(client.db, checkinPath(uid));
    const existing = await transaction.get(ref);
    await onRead?.();
    if (existing.exists()) return 'already';
    transaction.set(ref, { ...checkinData(uid), submittedAt: serverTimestamp() });
    return 'created';
  });
  return outcome.then((result) => ({ result, attempts }));
}

describe('transactions', () => {
  it('runs the function again when a document it read changed before the commit', async () => {
    const first = await memberClient(server, 'ana');
    const second = await memberClient(server, 'ana');
    let interfered = false;
    const outcome = await createCheckinOnce(first, 'ana', async () => {
      if (interfered) return;
      interfered = true;
      // The same member submits from another window between our read and our commit.
      await setDoc(doc(second.db, checkinPath('ana')), {
        ...checkinData('ana', [1, 1, 1, 1, 1]),
        submittedAt: serverTimestamp(),
      });
    });
    expect(outcome).toEqual({ result: 'already', attempts: 2 });
    expect((await getDoc(doc(first.db, checkinPath('ana')))).get('score')).toBe(1);
  });

  it('lets exactly one of two racing clients create the document', async () => {
    const clients = await Promise.all([memberClient(server, 'bob'), memberClient(server, 'bob')]);
    const outcomes = await Promise.all(clients.map((client) => createCheckinOnce(client, 'bob')));
    expect(outcomes.map((o) => o.result).sort()).toEqual(['already', 'created']);
  });

  it('passes the function’s own error on without retrying', async () => {
    const client = await memberClient(server, 'eve');
    let attempts = 0;
    const failure = runTransaction(client.db, async (transaction) => {
      attempts++;
      await transaction.get(doc(client.db, checkinPath('eve')));
      throw new Error('Déjà fait cette semaine');
    });
    await expect(failure).rejects.toThrow('Déjà fait cette semaine');
    expect(attempts).toBe(1);
  });
});

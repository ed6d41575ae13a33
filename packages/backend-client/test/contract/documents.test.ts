// Reads and writes of documents against the real server and its access rules.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BackendError,
  collection,
  deleteDoc,
  doc,
  getDoc,
  getDocs,
  limit,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  Timestamp,
  updateDoc,
  where,
  writeBatch,
} from '../../src/index';
import { closeClients, type Client } from './support/clients';
import { startServer, type TestServer } from './support/server';
import { checkinData, checkinPath, memberClient, ORG } from './support/world';

const server: TestServer = await startServer();
let lea: Client;

beforeAll(async () => {
  lea = await memberClient(server, 'lea');
});

afterAll(async () => {
  await closeClients();
  await server.stop();
});

async function codeOf(operation: Promise<unknown>): Promise<string> {
  const error = await operation.then(
    () => new Error('expected a failure'),
    (caught: unknown) => caught,
  );
  expect(error).toBeInstanceOf(BackendError);
  expect((error as BackendError).message).not.toBe('');
  return (error as BackendError).code;
}

describe('documents', () => {
  it('reads a missing document as absent, not as an error', async () => {
    const profile = await getDoc(doc(lea.db, `orgs/${ORG}/users/lea`));
    expect(profile.exists()).toBe(false);
    expect(profile.data()).toBeUndefined();
    expect(profile.id).toBe('lea');
  });

  it('creates a document with a server timestamp and reads every value type back', async () => {
    const ref = doc(lea.db, checkinPath('lea'));
    const before = Date.now();
    await setDoc(ref, { ...checkinData('lea'), submittedAt: serverTimestamp() });

    const read = await getDoc(ref);
    expect(read.exists()).toBe(true);
    const data = read.data()!;
    expect(data).toMatchObject({ ...checkinData('lea'), weekStart: expect.any(Timestamp) });
    expect((data.weekStart as Timestamp).isEqual(checkinData('lea').weekStart)).toBe(true);
    expect(data.score).toBe(3.6);
    const submittedAt = data.submittedAt as Timestamp;
    expect(submittedAt).toBeInstanceOf(Timestamp);
    expect(submittedAt.toMillis()).toBeGreaterThan(before - 60_000);
    expect(submittedAt.toMillis()).toBeLessThan(Date.now() + 60_000);
  });

  it('queries with equality, order and limit', async () => {
    const mine = await getDocs(
      query(
        collection(lea.db, `orgs/${ORG}/checkins`),
        where('userId', '==', 'lea'),
        orderBy('weekStart', 'desc'),
        limit(24),
      ),
    );
    expect(mine.docs.map((d) => d.id)).toEqual([checkinData('lea').id]);
    expect(mine.size).toBe(1);
    expect(mine.empty).toBe(false);
    expect(mine.docs[0]!.ref.path).toBe(checkinPath('lea'));
  });

  it.each([
    [
      'permission-denied',
      'reading another organisation',
      (c: Client) => getDoc(doc(c.db, 'orgs/other/users/lea')),
    ],
    [
      'permission-denied',
      "listing other members' check-ins",
      (c: Client) => getDocs(collection(c.db, `orgs/${ORG}/checkins`)),
    ],
    [
      'permission-denied',
      'changing a check-in',
      (c: Client) => updateDoc(doc(c.db, checkinPath('lea')), { score: 5 }),
    ],
    [
      'permission-denied',
      'deleting a check-in',
      (c: Client) => deleteDoc(doc(c.db, checkinPath('lea'))),
    ],
    [
      'not-found',
      'updating a missing document',
      (c: Client) => updateDoc(doc(c.db, `orgs/${ORG}/users/lea`), { pseudo: 'Léa' }),
    ],
    [
      'invalid-argument',
      'a bad path',
      (c: Client) => getDoc(doc(c.db, `orgs/${ORG}/users/${'x'.repeat(300)}`)),
    ],
  ])('reports %s for %s', async (code, _what, operation) => {
    expect(await codeOf(operation(lea))).toBe(code);
  });

  it('commits a batch all together, or nothing when one write is refused', async () => {
    const tom = await memberClient(server, 'tom');
    const refused = writeBatch(tom.db)
      .set(doc(tom.db, checkinPath('tom')), {
        ...checkinData('tom'),
        submittedAt: serverTimestamp(),
      })
      .set(doc(tom.db, checkinPath('lea')), { whatever: true });
    expect(await codeOf(refused.commit())).toBe('permission-denied');
    expect((await getDoc(doc(tom.db, checkinPath('tom')))).exists()).toBe(false);

    await writeBatch(tom.db)
      .set(doc(tom.db, checkinPath('tom')), {
        ...checkinData('tom'),
        submittedAt: serverTimestamp(),
      })
      .commit();
    expect((await getDoc(doc(tom.db, checkinPath('tom')))).exists()).toBe(true);
  });
});

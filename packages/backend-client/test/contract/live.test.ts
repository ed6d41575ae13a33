// Live snapshots over the shared WebSocket, and their survival across a server restart.
import { afterAll, describe, expect, it } from 'vitest';
import {
  collection,
  deleteDoc,
  doc,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  signOut,
  updateDoc,
  where,
  type DocumentSnapshot,
  type QuerySnapshot,
} from '../../src/index';
import { addMember, createOrganisation, PASSWORD } from './support/accounts';
import { closeClients, Recorder, signedInClient, type Client } from './support/clients';
import { sandboxOwner } from './support/sandbox';
import { startServer, type TestServer } from './support/server';
import { checkinData, checkinPath, memberClient, ORG } from './support/world';

const server: TestServer = await startServer([], { sandbox: true });

afterAll(async () => {
  await closeClients();
  await server.stop();
});

function submit(client: Client, uid: string) {
  return setDoc(doc(client.db, checkinPath(uid)), {
    ...checkinData(uid),
    submittedAt: serverTimestamp(),
  });
}

function ownCheckins(client: Client, uid: string) {
  return query(collection(client.db, `orgs/${ORG}/checkins`), where('userId', '==', uid));
}

describe('live snapshots', () => {
  it('gives a first snapshot of an absent document and of an empty query, then the changes', async () => {
    const client = await memberClient(server, 'lou');
    const docs = new Recorder<DocumentSnapshot>();
    const lists = new Recorder<QuerySnapshot>();
    const stopDoc = onSnapshot(doc(client.db, checkinPath('lou')), docs.next, docs.error);
    const stopList = onSnapshot(ownCheckins(client, 'lou'), {
      next: lists.next,
      error: lists.error,
    });
    expect((await docs.take()).exists()).toBe(false);
    expect((await lists.take()).empty).toBe(true);

    await submit(client, 'lou');
    expect((await docs.take((s) => s.exists())).get('userId')).toBe('lou');
    const added = await lists.take((s) => s.size === 1);
    expect(added.docChanges().map((c) => [c.type, c.doc.id, c.newIndex])).toEqual([
      ['added', checkinData('lou').id, 0],
    ]);
    stopDoc();
    stopList();
    expect(docs.errors).toEqual([]);
    expect(lists.errors).toEqual([]);
  });

  it('hands a refused target to the error callback and keeps the other targets alive', async () => {
    const client = await memberClient(server, 'max');
    const refused = new Recorder<QuerySnapshot>();
    const allowed = new Recorder<DocumentSnapshot>();
    onSnapshot(collection(client.db, `orgs/${ORG}/checkins`), refused.next, refused.error);
    onSnapshot(doc(client.db, checkinPath('max')), allowed.next, allowed.error);
    expect(await refused.takeError()).toMatchObject({ code: 'permission-denied' });
    await allowed.take((s) => !s.exists());
    await submit(client, 'max');
    await allowed.take((s) => s.exists());
    expect(refused.values).toEqual([]);
  });

  it('stops delivering after unsubscribe', async () => {
    const client = await memberClient(server, 'zoe');
    const docs = new Recorder<DocumentSnapshot>();
    const stop = onSnapshot(doc(client.db, checkinPath('zoe')), docs.next, docs.error);
    await docs.take();
    stop();
    // A listener opened after the first one stopped: once it sees the write, the server has sent
    // that write to every listener of the document.
    const after = new Recorder<DocumentSnapshot>();
    const stopAfter = onSnapshot(doc(client.db, checkinPath('zoe')), after.next, after.error);
    await after.take();
    await submit(client, 'zoe');
    await after.take((snapshot) => snapshot.get('submittedAt') !== undefined);
    stopAfter();
    expect(docs.values).toHaveLength(1);
  });

  it('moves documents into and out of a limit window', async () => {
    const { ref, docs } = await sandboxOwner(server, 'window');
    await Promise.all(['a', 'b', 'c'].map((id, i) => setDoc(ref(id), { score: 3 - i })));
    const top = new Recorder<QuerySnapshot>();
    onSnapshot(query(docs(), orderBy('score', 'desc'), limit(2)), top.next, top.error);
    const ids = (s: QuerySnapshot) => s.docs.map((d) => d.id).join('');
    const changes = (s: QuerySnapshot) =>
      s.docChanges().map((c) => `${c.type} ${c.doc.id} ${c.oldIndex}→${c.newIndex}`);
    expect(ids(await top.take())).toBe('ab');

    const steps: [string, () => Promise<void>, string, string[]][] = [
      [
        'enters at the top',
        () => setDoc(ref('d'), { score: 5 }),
        'da',
        ['removed b 1→-1', 'added d -1→0'],
      ],
      [
        'falls out',
        () => updateDoc(ref('d'), { score: 0 }),
        'ab',
        ['removed d 0→-1', 'added b -1→1'],
      ],
      ['moves inside', () => updateDoc(ref('b'), { score: 4 }), 'ba', ['modified b 1→0']],
      ['is deleted', () => deleteDoc(ref('b')), 'ac', ['removed b 0→-1', 'added c -1→1']],
      [
        'climbs back in',
        () => updateDoc(ref('d'), { score: 2.5 }),
        'ad',
        ['removed c 1→-1', 'added d -1→1'],
      ],
    ];
    for (const [what, write, expectedIds, expectedChanges] of steps) {
      await write();
      const snapshot = await top.take((s) => ids(s) === expectedIds);
      expect(changes(snapshot), what).toEqual(expectedChanges);
    }
    expect(top.errors).toEqual([]);
  });

  it('re-evaluates open targets when the member signs out', async () => {
    await createOrganisation(server, 'acme');
    const uid = await addMember(server, 'acme', 'lea@acme.fr');
    const { auth, db } = await signedInClient(server, 'lea@acme.fr', PASSWORD);
    const own = doc(db, `sandbox/${uid}/docs/note`);
    const notes = new Recorder<DocumentSnapshot>();
    onSnapshot(own, notes.next, notes.error);
    await notes.take((s) => !s.exists());
    await setDoc(own, { text: 'privé' });
    await notes.take((s) => s.exists());

    await signOut(auth);
    expect(await notes.takeError()).toMatchObject({ code: 'permission-denied' });
  });

  it('re-subscribes every target after a server restart, with fresh snapshots', async () => {
    const client = await memberClient(server, 'sam');
    const writer = await memberClient(server, 'sam');
    const docs = new Recorder<DocumentSnapshot>();
    const lists = new Recorder<QuerySnapshot>();
    onSnapshot(doc(client.db, checkinPath('sam')), docs.next, docs.error);
    onSnapshot(ownCheckins(client, 'sam'), lists.next, lists.error);
    await docs.take();
    await lists.take();

    await server.restart();
    // Written while the listening client is still reconnecting: it must not miss it.
    await submit(writer, 'sam');

    expect((await docs.take((s) => s.exists(), 20_000)).get('userId')).toBe('sam');
    const fresh = await lists.take((s) => s.size === 1, 20_000);
    expect(fresh.docChanges().map((c) => c.type)).toEqual(['added']);
    expect(docs.errors).toEqual([]);
    expect(lists.errors).toEqual([]);
  });
});

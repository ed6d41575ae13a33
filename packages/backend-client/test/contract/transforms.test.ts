// Transforms, merges and field paths resolved by the real server at commit time.
import { afterAll, describe, expect, it } from 'vitest';
import {
  arrayRemove,
  arrayUnion,
  deleteField,
  FieldPath,
  getDoc,
  getDocs,
  increment,
  query,
  serverTimestamp,
  setDoc,
  Timestamp,
  updateDoc,
  where,
  writeBatch,
  type DocumentData,
} from '../../src/index';
import { closeClients } from './support/clients';
import { sandboxOwner } from './support/sandbox';
import { startServer, type TestServer } from './support/server';

const server: TestServer = await startServer([], { sandbox: true });

afterAll(async () => {
  await closeClients();
  await server.stop();
});

const start = { count: 2, ratio: 1.5, text: 'un', tags: ['a', 'b', 'a'], gone: 'x' };

describe('transforms', () => {
  it.each([
    ['increment adds to an integer', { count: increment(3) }, { count: 5 }],
    ['increment adds to a double', { ratio: increment(-0.25) }, { ratio: 1.25 }],
    ['increment of a missing field starts from zero', { fresh: increment(-4) }, { fresh: -4 }],
    ['increment of a string replaces it', { text: increment(1) }, { text: 1 }],
    [
      'arrayUnion appends only absent elements',
      { tags: arrayUnion('b', 'c') },
      { tags: ['a', 'b', 'a', 'c'] },
    ],
    [
      'arrayUnion of a missing field drops duplicates',
      { list: arrayUnion(1, 1, 2) },
      { list: [1, 2] },
    ],
    [
      'arrayUnion compares maps deeply',
      { tags: arrayUnion({ k: 1 }, { k: 1 }) },
      { tags: ['a', 'b', 'a', { k: 1 }] },
    ],
    ['arrayRemove removes every equal element', { tags: arrayRemove('a', 'z') }, { tags: ['b'] }],
    [
      'arrayRemove of a missing field leaves an empty array',
      { list: arrayRemove(1) },
      { list: [] },
    ],
    ['arrayRemove of a non-array leaves an empty array', { text: arrayRemove('un') }, { text: [] }],
    ['deleteField removes the field', { gone: deleteField() }, { gone: undefined }],
    ['deleteField of a missing field changes nothing', { never: deleteField() }, {}],
  ])('%s', async (name, update, changes) => {
    const { ref } = await sandboxOwner(server, 'transforms');
    const target = ref(name.replace(/\W+/g, '-'));
    await setDoc(target, start);
    await updateDoc(target, update as DocumentData);
    const expected: DocumentData = { ...start, ...changes };
    for (const key of Object.keys(expected)) if (expected[key] === undefined) delete expected[key];
    expect((await getDoc(target)).data()).toEqual(expected);
  });

  it('resolves several transforms of one update, and of one batch, at one commit time', async () => {
    const { client, ref } = await sandboxOwner(server, 'several');
    const target = ref('post');
    await setDoc(target, { count: 1, tags: ['a'], gone: true, nested: { keep: 1 } });
    const before = Date.now();
    await updateDoc(target, {
      count: increment(2),
      tags: arrayUnion('b'),
      gone: deleteField(),
      at: serverTimestamp(),
      'nested.at': serverTimestamp(),
    });
    const data = (await getDoc(target)).data()!;
    expect(data).toEqual({
      count: 3,
      tags: ['a', 'b'],
      at: expect.any(Timestamp),
      nested: { keep: 1, at: expect.any(Timestamp) },
    });
    const at = data.at as Timestamp;
    expect(at.isEqual(data.nested.at as Timestamp)).toBe(true);
    expect(Math.abs(at.toMillis() - before)).toBeLessThan(60_000);

    // Two writes to one document in one batch: the second sees the first.
    const other = ref('other');
    await writeBatch(client.db)
      .set(other, { count: increment(5), at: serverTimestamp() })
      .update(other, { count: increment(1), tags: arrayUnion('x', 'x') })
      .commit();
    const batched = (await getDoc(other)).data()!;
    expect(batched).toMatchObject({ count: 6, tags: ['x'] });
    expect((batched.at as Timestamp).toMillis()).toBeGreaterThan(at.toMillis());
  });
});

describe('set with merge', () => {
  it('merges maps leaf by leaf, replaces arrays and applies transforms', async () => {
    const { ref } = await sandboxOwner(server, 'merge');
    const target = ref('profile');
    await setDoc(target, {
      keep: true,
      a: 1,
      m: { x: 1, y: 2, n: 4, inner: { z: 0 } },
      arr: [1, 2],
    });
    await setDoc(
      target,
      {
        a: deleteField(),
        m: { y: 3, w: 4, n: increment(1), inner: {} },
        arr: [9],
        count: increment(2),
      },
      { merge: true },
    );
    expect((await getDoc(target)).data()).toEqual({
      keep: true,
      m: { x: 1, y: 3, w: 4, n: 5, inner: {} },
      arr: [9],
      count: 2,
    });
  });

  it('creates a missing document', async () => {
    const { ref } = await sandboxOwner(server, 'merge-new');
    await setDoc(ref('new'), { a: { b: 1 }, gone: deleteField() }, { merge: true });
    expect((await getDoc(ref('new'))).data()).toEqual({ a: { b: 1 } });
  });

  it('replaces the whole document without merge', async () => {
    const { ref } = await sandboxOwner(server, 'overwrite');
    await setDoc(ref('doc'), { a: 1, m: { x: 1 } });
    await setDoc(ref('doc'), { m: { y: 2 } });
    expect((await getDoc(ref('doc'))).data()).toEqual({ m: { y: 2 } });
  });
});

describe('field paths', () => {
  it('writes and queries nested, dotted and emoji keys', async () => {
    const { ref, docs } = await sandboxOwner(server, 'paths');
    const post = ref('post');
    await setDoc(post, { reactions: { '👍': ['tom'] }, title: 'x' });
    await updateDoc(post, 'reactions.😀', arrayUnion('lea'), 'reactions.👍', arrayRemove('tom'));
    await updateDoc(post, new FieldPath('a.b', 'c'), 1, 'deep.er.est', 'bas');
    await updateDoc(post, { 'title.sub': 'map' }); // a non-map on the way becomes a map
    expect((await getDoc(post)).data()).toEqual({
      reactions: { '😀': ['lea'], '👍': [] },
      'a.b': { c: 1 },
      deep: { er: { est: 'bas' } },
      title: { sub: 'map' },
    });
    expect((await getDoc(post)).get(new FieldPath('reactions', '😀'))).toEqual(['lea']);

    await setDoc(ref('other'), { reactions: { '😀': ['tom'] } });
    const ids = async (...constraints: Parameters<typeof where>[]) =>
      (await getDocs(query(docs(), ...constraints.map((c) => where(...c))))).docs.map((d) => d.id);
    expect(await ids(['reactions.😀', 'array-contains', 'lea'])).toEqual(['post']);
    expect(await ids([new FieldPath('a.b', 'c'), '==', 1])).toEqual(['post']);
    expect(await ids(['a.b.c', '==', 1])).toEqual([]);
  });

  it('refuses an update whose field paths overlap', async () => {
    const { ref } = await sandboxOwner(server, 'overlap');
    await setDoc(ref('doc'), { a: { b: 1 } });
    const error = await updateDoc(ref('doc'), { a: { c: 2 }, 'a.b': 3 }).catch((e: unknown) => e);
    expect(error).toMatchObject({ code: 'invalid-argument' });
    expect((await getDoc(ref('doc'))).data()).toEqual({ a: { b: 1 } });
  });
});

// Queries the server answers: filters, orders with missing fields, cursors and limits.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BackendError,
  collection,
  documentId,
  getDocs,
  limit,
  orderBy,
  query,
  setDoc,
  startAfter,
  where,
  type QueryConstraint,
} from '../../src/index';
import { closeClients } from './support/clients';
import { sandboxOwner, type SandboxOwner } from './support/sandbox';
import { startServer, type TestServer } from './support/server';
import { memberClient } from './support/world';

const server: TestServer = await startServer([], { sandbox: true });
let owner: SandboxOwner;

// Ascending by rank: a missing field first, then null, numbers (integers and doubles mixed), strings.
const rows: Record<string, Record<string, unknown>> = {
  a: { rank: 3, team: 'red', tags: ['x', 'y'] },
  b: { rank: 1, team: 'blue', tags: ['y'] },
  c: { rank: 2, team: 'green', tags: [] },
  d: { team: 'red', tags: ['x'] },
  e: { rank: null, team: 'blue' },
  f: { rank: 1.5, team: 'red', tags: 'x' },
  g: { rank: 'haut', team: 'green' },
  h: { rank: 1, team: 'red' },
};

beforeAll(async () => {
  owner = await sandboxOwner(server, 'queries');
  await Promise.all(Object.entries(rows).map(([id, data]) => setDoc(owner.ref(id), data)));
});

afterAll(async () => {
  await closeClients();
  await server.stop();
});

async function ids(...constraints: QueryConstraint[]): Promise<string[]> {
  const result = await getDocs(query(owner.docs(), ...constraints));
  return result.docs.map((d) => d.id);
}

describe('queries', () => {
  it.each([
    ['no constraint: id order', [], 'abcdefgh'],
    ['in', [where('team', 'in', ['red', 'green'])], 'acdfgh'],
    ['in with numbers (1 equals 1.0)', [where('rank', 'in', [1.0, 3])], 'abh'],
    ['array-contains (a non-array never matches)', [where('tags', 'array-contains', 'x')], 'ad'],
    ['== null matches only an explicit null', [where('rank', '==', null)], 'e'],
    ['orderBy asc keeps missing fields, first', [orderBy('rank')], 'debhfcag'],
    ['orderBy desc reverses the whole order', [orderBy('rank', 'desc')], 'gacfhbed'],
    ['orderBy then limit', [orderBy('rank', 'desc'), limit(3)], 'gac'],
    ['two orders', [orderBy('team'), orderBy('rank', 'desc')], 'begcafhd'],
    ['filter and order', [where('team', '==', 'red'), orderBy('rank', 'desc')], 'afhd'],
    ['startAfter a value', [orderBy('rank'), startAfter(1.5)], 'cag'],
    ['startAfter a value and an id', [orderBy('rank'), startAfter(1, 'b')], 'hfcag'],
    ['startAfter null', [orderBy('rank'), startAfter(null)], 'bhfcag'],
    ['startAfter in desc order', [orderBy('rank', 'desc'), startAfter(2)], 'fhbed'],
    ['startAfter an id', [orderBy(documentId()), startAfter('e'), limit(2)], 'fg'],
    [
      'startAfter with a filter',
      [where('team', '==', 'red'), orderBy('rank'), startAfter(1)],
      'fa',
    ],
  ])('%s', async (_what, constraints, expected) => {
    expect(await ids(...constraints)).toEqual([...expected]);
  });

  it('pages through a result with startAfter the last snapshot, ties split by id', async () => {
    const pages: string[][] = [];
    let cursor: QueryConstraint[] = [];
    for (;;) {
      const page = await getDocs(query(owner.docs(), orderBy('rank'), ...cursor, limit(3)));
      pages.push(page.docs.map((d) => d.id));
      if (page.size < 3) break;
      cursor = [startAfter(page.docs[page.size - 1]!)];
    }
    expect(pages).toEqual([
      ['d', 'e', 'b'],
      ['h', 'f', 'c'],
      ['a', 'g'],
    ]);
  });

  it.each([
    [
      'two array-contains filters',
      [where('tags', 'array-contains', 'x'), where('tags', 'array-contains', 'y')],
    ],
    ['a cursor longer than the order', [orderBy('rank'), startAfter(1, 'b', 'extra')]],
  ])('refuses %s with invalid-argument', async (_what, constraints) => {
    const error = await ids(...constraints).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(BackendError);
    expect(error).toMatchObject({ code: 'invalid-argument' });
  });

  it("refuses to list another member's sandbox", async () => {
    const intruder = await memberClient(server, 'intruder');
    const error = await getDocs(collection(intruder.db, 'sandbox/queries/docs')).catch(
      (caught: unknown) => caught,
    );
    expect(error).toMatchObject({ code: 'permission-denied' });
  });
});

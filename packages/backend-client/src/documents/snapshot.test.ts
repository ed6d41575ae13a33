import { describe, expect, it } from 'vitest';
import type { Firestore } from './firestore';
import { doc } from './reference';
import { computeChanges, DocumentSnapshot, QueryDocumentSnapshot } from './snapshot';
import { Timestamp } from './timestamp';

const db = {} as Firestore;
const snap = (id: string, version: number) =>
  new QueryDocumentSnapshot(doc(db, 'posts', id), { id }, { version });

describe('computeChanges', () => {
  it('reports additions, modifications, moves and removals with their indexes', () => {
    const previous = [snap('a', 1), snap('b', 1), snap('c', 1)];
    const next = [snap('c', 1), snap('a', 2), snap('d', 1)];
    const changes = computeChanges(previous, next).map(({ type, doc, oldIndex, newIndex }) => [
      type,
      doc.id,
      oldIndex,
      newIndex,
    ]);
    expect(changes).toEqual([
      ['removed', 'b', 1, -1],
      ['modified', 'c', 1, 0],
      ['modified', 'a', 1, 1],
      ['added', 'd', -1, 2],
    ]);
  });

  it('reports nothing for an identical result', () => {
    expect(computeChanges([snap('a', 1)], [snap('a', 1)])).toEqual([]);
  });
});

describe('DocumentSnapshot', () => {
  it('gives copies of the data, keeping timestamps as Timestamp', () => {
    const at = new Timestamp(1, 0);
    const snapshot = new DocumentSnapshot(doc(db, 'posts/p1'), { at, tags: ['x'], n: { m: 1 } });
    const data = snapshot.data()!;
    (data.tags as string[]).push('y');
    expect(snapshot.data()!.tags).toEqual(['x']);
    expect(data.at).toBe(at);
    expect(snapshot.get('n.m')).toBe(1);
    expect(snapshot.get('n.z.q')).toBeUndefined();
    expect(snapshot.exists()).toBe(true);
    expect(snapshot.id).toBe('p1');
  });

  it('reports a missing document', () => {
    const missing = new DocumentSnapshot(doc(db, 'posts/p2'), undefined);
    expect(missing.exists()).toBe(false);
    expect(missing.data()).toBeUndefined();
  });
});

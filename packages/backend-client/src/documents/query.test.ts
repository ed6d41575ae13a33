import { describe, expect, it } from 'vitest';
import { FieldPath, documentId } from './field-path';
import type { Firestore } from './firestore';
import { limit, orderBy, query, startAfter, where } from './query';
import { collection, doc } from './reference';
import { DocumentSnapshot } from './snapshot';
import { Timestamp } from './timestamp';
import { wireQuery } from './wire-documents';

const db = {} as Firestore;
const checkins = collection(db, 'orgs', 'o1', 'checkins');

describe('references', () => {
  it('builds document and collection paths from segments and parents', () => {
    const user = doc(db, 'orgs/o1/users', 'u1');
    expect(user.path).toBe('orgs/o1/users/u1');
    expect(user.id).toBe('u1');
    expect(user.parent.path).toBe('orgs/o1/users');
    expect(collection(user, 'notifications').path).toBe('orgs/o1/users/u1/notifications');
    expect(doc(checkins, 'u1_2025-W07').path).toBe('orgs/o1/checkins/u1_2025-W07');
  });

  it('generates 20-character ids of letters and digits', () => {
    const ids = new Set(Array.from({ length: 50 }, () => doc(checkins).id));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9]{20}$/);
  });

  it.each([
    ['a document path as a collection', () => collection(db, 'orgs/o1')],
    ['a collection path as a document', () => doc(db, 'orgs')],
    ['a dot-dot segment', () => doc(db, 'orgs/../users/u1')],
    ['a reserved segment', () => doc(db, 'orgs/__x__')],
  ])('refuses %s', (_name, build) => {
    expect(build).toThrow(expect.objectContaining({ code: 'invalid-argument' }));
  });
});

describe('wireQuery', () => {
  it('sends filters, orders, limit and cursor values in the wire form', () => {
    const built = query(
      checkins,
      where('userId', '==', 'u1'),
      where('status', 'in', ['working', 'sick']),
      where(new FieldPath('tags.v2', 'x'), 'array-contains', 'a'),
      orderBy('weekStart', 'desc'),
      limit(24),
      startAfter(new Timestamp(5, 0), 'u1_2025-W07'),
    );
    expect(wireQuery(built)).toEqual({
      collection: 'orgs/o1/checkins',
      where: [
        { field: ['userId'], op: '==', value: 'u1' },
        { field: ['status'], op: 'in', value: ['working', 'sick'] },
        { field: ['tags.v2', 'x'], op: 'array-contains', value: 'a' },
      ],
      orderBy: [{ field: ['weekStart'], direction: 'desc' }],
      limit: 24,
      startAfter: [{ $timestamp: { seconds: 5, nanoseconds: 0 } }, 'u1_2025-W07'],
    });
  });

  it('leaves the base query unchanged', () => {
    const base = query(checkins, where('a', '==', 1));
    query(base, limit(3));
    expect(wireQuery(base)).toEqual({
      collection: 'orgs/o1/checkins',
      where: [{ field: ['a'], op: '==', value: 1 }],
    });
  });

  it('resumes after a snapshot with its order values then its id', () => {
    const last = new DocumentSnapshot(doc(checkins, 'c9'), { score: { total: 7 } });
    expect(wireQuery(query(checkins, orderBy('score.total'), startAfter(last))).startAfter).toEqual(
      [7, 'c9'],
    );
    expect(wireQuery(query(checkins, startAfter(last))).startAfter).toEqual(['c9']);
    expect(
      wireQuery(query(checkins, orderBy(documentId(), 'desc'), startAfter(last))).startAfter,
    ).toEqual(['c9']);
  });

  it.each([
    ['an unsupported operator', () => where('a', '>=' as never, 1)],
    ['an empty in', () => where('a', 'in', [])],
    [
      'eleven in values',
      () =>
        where(
          'a',
          'in',
          Array.from({ length: 11 }, (_, i) => i),
        ),
    ],
    ['a zero limit', () => limit(0)],
    ['an empty field path', () => orderBy('a..b')],
    [
      'a missing document as cursor',
      () => startAfter(new DocumentSnapshot(doc(checkins, 'x'), undefined)),
    ],
  ])('refuses %s', (_name, build) => {
    expect(build).toThrow(expect.objectContaining({ code: 'invalid-argument' }));
  });
});

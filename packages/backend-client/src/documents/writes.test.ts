import { describe, expect, it } from 'vitest';
import { arrayUnion, deleteField, increment, serverTimestamp } from './field-value';
import { FieldPath } from './field-path';
import type { Firestore } from './firestore';
import { doc } from './reference';
import { setWrite, updateWrite } from './writes';

const post = doc({} as Firestore, 'orgs/o1/wallPosts/p1');

describe('write building', () => {
  it('splits update keys on dots, keeps any Unicode key and encodes transforms', () => {
    expect(
      updateWrite(
        post,
        {
          'reactions.😀': arrayUnion('u1'),
          'reactionCounts.😀': increment(1),
          commentCount: increment(-1),
          draft: deleteField(),
          updatedAt: serverTimestamp(),
          skipped: undefined,
        },
        [],
      ),
    ).toEqual({
      op: 'update',
      path: 'orgs/o1/wallPosts/p1',
      fields: [
        { path: ['reactions', '😀'], value: { $arrayUnion: ['u1'] } },
        { path: ['reactionCounts', '😀'], value: { $increment: 1 } },
        { path: ['commentCount'], value: { $increment: -1 } },
        { path: ['draft'], value: { $deleteField: true } },
        { path: ['updatedAt'], value: { $serverTimestamp: true } },
      ],
    });
  });

  it('accepts field and value pairs, with FieldPath for keys holding dots', () => {
    expect(updateWrite(post, new FieldPath('a.b', 'c'), [1, 'd', 2]).fields).toEqual([
      { path: ['a.b', 'c'], value: 1 },
      { path: ['d'], value: 2 },
    ]);
  });

  it('marks merges and refuses empty updates', () => {
    expect(setWrite(post, { a: deleteField() }, { merge: true })).toEqual({
      op: 'set',
      path: 'orgs/o1/wallPosts/p1',
      data: { a: { $deleteField: true } },
      merge: true,
    });
    expect(() => updateWrite(post, {}, [])).toThrow(
      expect.objectContaining({ code: 'invalid-argument' }),
    );
    expect(() => updateWrite(post, 'a', [1, 'b'])).toThrow(
      expect.objectContaining({ code: 'invalid-argument' }),
    );
  });
});

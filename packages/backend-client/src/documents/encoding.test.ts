import { describe, expect, it } from 'vitest';
import { decodeValue, encodeData, encodeValue } from './encoding';
import { arrayRemove, arrayUnion, deleteField, increment, serverTimestamp } from './field-value';
import { Timestamp } from './timestamp';

describe('encodeValue', () => {
  it.each([
    ['null', null, null],
    ['boolean', true, true],
    ['integer', 42, 42],
    ['double', 1.5, 1.5],
    ['emoji text', 'ça va 😀', 'ça va 😀'],
    [
      'timestamp',
      new Timestamp(1739750400, 5),
      { $timestamp: { seconds: 1739750400, nanoseconds: 5 } },
    ],
    ['date', new Date(1500), { $timestamp: { seconds: 1, nanoseconds: 500_000_000 } }],
    ['nested array', [1, ['a', null]], [1, ['a', null]]],
    ['map with emoji keys', { '😀': ['u1'], 'a.b': 1 }, { '😀': ['u1'], 'a.b': 1 }],
    ['map with one $ key', { $price: 3 }, { $map: { $price: 3 } }],
    ['map with several $ keys', { $a: 1, $b: 2 }, { $a: 1, $b: 2 }],
    ['undefined fields left out', { a: 1, b: undefined }, { a: 1 }],
  ])('%s', (_name, value, wire) => {
    expect(encodeValue(value)).toEqual(wire);
  });

  it.each([
    ['serverTimestamp', serverTimestamp(), { $serverTimestamp: true }],
    ['increment', increment(-2), { $increment: -2 }],
    [
      'arrayUnion',
      arrayUnion('u1', new Timestamp(1, 0)),
      { $arrayUnion: ['u1', { $timestamp: { seconds: 1, nanoseconds: 0 } }] },
    ],
    ['arrayRemove', arrayRemove('u1'), { $arrayRemove: ['u1'] }],
    ['deleteField', deleteField(), { $deleteField: true }],
  ])('transform %s in an update', (_name, value, wire) => {
    expect(encodeValue({ nested: value }, 'merge')).toEqual({ nested: wire });
  });

  it.each([
    ['a transform outside a write', () => encodeValue(increment(1))],
    ['deleteField in a plain set', () => encodeData({ a: deleteField() }, 'write')],
    ['a transform inside an array', () => encodeData({ a: [serverTimestamp()] }, 'write')],
    ['a transform inside arrayUnion', () => encodeValue(arrayUnion(increment(1)), 'merge')],
    ['NaN', () => encodeValue(Number.NaN)],
    ['Infinity', () => encodeValue(Number.POSITIVE_INFINITY)],
    ['undefined in an array', () => encodeValue([undefined])],
    ['a class instance', () => encodeValue(new Map())],
    ['a function', () => encodeValue(() => 1)],
    ['an array as document data', () => encodeData([1] as unknown as object, 'write')],
  ])('refuses %s', (_name, encode) => {
    expect(encode).toThrow(expect.objectContaining({ code: 'invalid-argument' }));
  });
});

describe('decodeValue', () => {
  it('turns tagged values back into their types, at any depth', () => {
    const decoded = decodeValue({
      at: { $timestamp: { seconds: 10, nanoseconds: 1 } },
      list: [{ $timestamp: { seconds: 0, nanoseconds: 0 } }, { $map: { $x: 1 } }],
      plain: { a: { b: 2 } },
    }) as Record<string, unknown>;
    expect(decoded.at).toBeInstanceOf(Timestamp);
    expect((decoded.at as Timestamp).isEqual(new Timestamp(10, 1))).toBe(true);
    expect((decoded.list as unknown[])[0]).toBeInstanceOf(Timestamp);
    expect((decoded.list as unknown[])[1]).toEqual({ $x: 1 });
    expect(decoded.plain).toEqual({ a: { b: 2 } });
  });

  it('round-trips what it encodes', () => {
    const value = {
      when: new Timestamp(1739750400, 123000),
      reactions: { '❤️': ['u1', 'u2'] },
      odd: { $only: { $deeper: true } },
      empty: {},
    };
    expect(decodeValue(encodeValue(value))).toEqual(value);
  });
});

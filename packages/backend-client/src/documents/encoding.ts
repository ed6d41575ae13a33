// Conversion between JavaScript values and the wire's JSON values (tagged for types JSON lacks).
import { BackendError } from '../internal/errors';
import { FieldValue } from './field-value';
import { DocumentReference } from './reference';
import { Timestamp } from './timestamp';

export type WireValue =
  null | boolean | number | string | WireValue[] | { [key: string]: WireValue };

export type WireTimestamp = {
  $timestamp: { seconds: number; nanoseconds: number };
};

export interface WireDocument {
  path: string;
  id: string;
  exists: boolean;
  data?: Record<string, WireValue>;
  createTime?: WireTimestamp;
  updateTime?: WireTimestamp;
  version?: number;
}

const TRANSFORM_TAGS: Record<FieldValue['kind'], string> = {
  serverTimestamp: '$serverTimestamp',
  increment: '$increment',
  arrayUnion: '$arrayUnion',
  arrayRemove: '$arrayRemove',
  delete: '$deleteField',
};

function invalid(message: string): never {
  throw new BackendError('invalid-argument', message);
}

/** Where a value sits, which decides whether transforms are allowed there. */
export type ValueContext = 'write' | 'merge' | 'plain';

/**
 * Encodes a value for the wire. Fields holding `undefined` are left out of maps.
 * Transforms are accepted only in writes (and deleteField only in updates and merges),
 * never inside arrays.
 */
export function encodeValue(value: unknown, context: ValueContext = 'plain', depth = 0): WireValue {
  if (depth > 32) invalid('Value nested too deeply');
  if (value === null || typeof value === 'boolean' || typeof value === 'string') return value;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) invalid(`Unsupported number ${value}`);
    return value;
  }
  if (value instanceof Timestamp) return encodeTimestamp(value);
  if (value instanceof Date) return encodeTimestamp(Timestamp.fromDate(value));
  if (value instanceof FieldValue) {
    if (context === 'plain') invalid(`${value.kind}() is only allowed in set and update data`);
    if (value.kind === 'delete' && context !== 'merge') {
      invalid('deleteField() is only allowed in updateDoc and setDoc with merge');
    }
    if (value.kind === 'arrayUnion' || value.kind === 'arrayRemove') {
      return { [TRANSFORM_TAGS[value.kind]]: encodeValue(value.operand, 'plain', depth + 1) };
    }
    if (value.kind === 'increment') return { $increment: encodeValue(value.operand) };
    return { [TRANSFORM_TAGS[value.kind]]: true };
  }
  if (Array.isArray(value)) {
    return value.map((element) => {
      if (element === undefined) invalid('Arrays cannot hold undefined');
      return encodeValue(element, 'plain', depth + 1);
    });
  }
  if (value instanceof DocumentReference) invalid('Document references cannot be stored');
  if (typeof value === 'object' && isPlainObject(value)) {
    const map: { [key: string]: WireValue } = {};
    for (const [key, field] of Object.entries(value)) {
      if (field !== undefined) map[key] = encodeValue(field, context, depth + 1);
    }
    const keys = Object.keys(map);
    return keys.length === 1 && keys[0]!.startsWith('$') ? { $map: map } : map;
  }
  return invalid(`Unsupported value of type ${typeof value}`);
}

function isPlainObject(value: object): boolean {
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

export function encodeTimestamp(timestamp: Timestamp): WireTimestamp {
  return { $timestamp: { seconds: timestamp.seconds, nanoseconds: timestamp.nanoseconds } };
}

export function encodeData(data: object, context: ValueContext): Record<string, WireValue> {
  if (data === null || typeof data !== 'object' || Array.isArray(data) || !isPlainObject(data)) {
    invalid('Document data must be a plain object');
  }
  const map: Record<string, WireValue> = {};
  for (const [key, field] of Object.entries(data)) {
    if (field !== undefined) map[key] = encodeValue(field, context, 1);
  }
  return map;
}

/** Decodes a wire value: tagged timestamps become Timestamp, `$map` wrappers are unwrapped. */
export function decodeValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(decodeValue);
  if (value === null || typeof value !== 'object') return value;
  const object = value as Record<string, unknown>;
  const keys = Object.keys(object);
  if (keys.length === 1) {
    const tagged = object[keys[0]!];
    if (keys[0] === '$timestamp') return decodeTimestamp(object as unknown as WireTimestamp);
    if (keys[0] === '$map') return decodeMap(tagged as Record<string, unknown>);
  }
  return decodeMap(object);
}

function decodeMap(object: Record<string, unknown>): Record<string, unknown> {
  const map: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(object)) map[key] = decodeValue(field);
  return map;
}

export function decodeTimestamp(wire: WireTimestamp): Timestamp {
  return new Timestamp(wire.$timestamp.seconds, wire.$timestamp.nanoseconds);
}

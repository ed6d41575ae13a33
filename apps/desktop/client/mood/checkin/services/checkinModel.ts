// The check-in as stored and as read back, and the rules on its answers.
import { readDate } from '../../../core';
import { CATEGORY_KEYS, type CheckinAnswers } from './categories';

export { readDate };

export type CheckinStatus = 'working' | 'on_leave' | 'sick';

/** A check-in as the views use it. `status` is kept as stored so unknown values stay visible. */
export interface Checkin {
  id: string;
  weekKey: string;
  weekStart: Date;
  submittedAt: Date;
  status: CheckinStatus | (string & {});
  score?: number;
  /** The stored map, in its stored key order. */
  answers?: Record<string, number>;
  year?: number;
  week?: number;
}

/** True when every dimension has an integer answer from 1 to 5. */
export function isCompleteAnswers(answers: unknown): answers is CheckinAnswers {
  if (answers === null || typeof answers !== 'object') return false;
  return CATEGORY_KEYS.every((key) => {
    const value = (answers as Record<string, unknown>)[key];
    return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 5;
  });
}

/** The mean of the five answers. */
export function computeScore(answers: CheckinAnswers): number {
  return CATEGORY_KEYS.reduce((sum, key) => sum + answers[key], 0) / CATEGORY_KEYS.length;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype;

/**
 * Removes absent values (undefined or null) before a write: recursively in plain maps, dropping
 * maps that become empty, and from lists. Other objects (timestamps, sentinels) are kept as they are.
 */
export function withoutAbsentValues<T extends Record<string, unknown>>(data: T): Partial<T> {
  return stripMap(data) as Partial<T>;
}

function stripMap(map: Record<string, unknown>): Record<string, unknown> {
  const result: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(map)) {
    const kept = stripValue(value);
    if (kept !== undefined) result[key] = kept;
  }
  return result;
}

function stripValue(value: unknown): unknown {
  if (value === undefined || value === null) return undefined;
  if (Array.isArray(value)) {
    return value.map(stripValue).filter((item) => item !== undefined);
  }
  if (isPlainObject(value)) {
    const map = stripMap(value);
    return Object.keys(map).length === 0 ? undefined : map;
  }
  return value;
}

const optionalNumber = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;

function readAnswers(value: unknown): Record<string, number> | undefined {
  if (!isPlainObject(value)) return undefined;
  const answers: Record<string, number> = {};
  for (const [key, answer] of Object.entries(value)) {
    if (typeof answer === 'number' && Number.isFinite(answer)) answers[key] = answer;
  }
  return answers;
}

/** A stored check-in document read back for the views. */
export function readCheckin(id: string, data: Record<string, unknown>): Checkin {
  const checkin: Checkin = {
    id,
    weekKey: typeof data.weekKey === 'string' ? data.weekKey : '',
    weekStart: readDate(data.weekStart),
    submittedAt: readDate(data.submittedAt),
    status: typeof data.status === 'string' && data.status !== '' ? data.status : 'working',
  };
  const score = optionalNumber(data.score);
  if (score !== undefined) checkin.score = score;
  const answers = readAnswers(data.answers);
  if (answers !== undefined) checkin.answers = answers;
  const year = optionalNumber(data.year);
  if (year !== undefined) checkin.year = year;
  const week = optionalNumber(data.week);
  if (week !== undefined) checkin.week = week;
  return checkin;
}

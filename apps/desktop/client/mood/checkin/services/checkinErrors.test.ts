import { describe, expect, it } from 'vitest';

import { classifyHistoryError, classifyStatusError } from './checkinErrors';

const failure = (code: string | undefined, message: string) =>
  Object.assign(new Error(message), { code });
const PATH = 'orgs/acme/checkins/u1_2025-W07';

describe('classifyStatusError', () => {
  it.each([
    [
      failure('permission-denied', 'refusé'),
      'PERMISSION_DENIED',
      `Access denied to ${PATH}. Check Firestore rules or user status.`,
    ],
    [
      failure(undefined, 'Missing or insufficient permissions'),
      'PERMISSION_DENIED',
      `Access denied to ${PATH}. Check Firestore rules or user status.`,
    ],
    [
      failure('unavailable', 'down'),
      'NETWORK_ERROR',
      'Network unavailable. Check your connection.',
    ],
    [
      failure('internal', 'network request failed'),
      'NETWORK_ERROR',
      'Network unavailable. Check your connection.',
    ],
    [failure('internal', 'boom'), 'UNKNOWN_ERROR', 'boom'],
    ['not an error', 'UNKNOWN_ERROR', 'Unknown error occurred'],
  ])('%o → %s', (error, code, message) => {
    expect(classifyStatusError(error, PATH)).toMatchObject({ code, message });
  });
});

describe('classifyHistoryError', () => {
  it.each([
    [
      failure('permission-denied', 'no'),
      'PERMISSION_DENIED',
      'Cannot query checkins. Check Firestore rules for: the query',
    ],
    [failure('unavailable', 'hors ligne'), 'UNKNOWN_ERROR', 'hors ligne'],
    [{}, 'UNKNOWN_ERROR', 'Failed to load history'],
  ])('%o → %s', (error, code, message) => {
    expect(classifyHistoryError(error, 'the query')).toMatchObject({ code, message });
  });
});

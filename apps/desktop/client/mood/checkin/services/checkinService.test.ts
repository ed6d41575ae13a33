import { BackendError, FieldValue, Timestamp, type DocumentData } from '@quorvel/backend-client';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { asOrgId, asUserId } from '../../../core';
import { CheckinError } from './checkinErrors';
import { submitCheckin, type RunCheckinTransaction } from './checkinService';

/** A store of documents by path, with a transaction that reads then writes against it. */
function fakeStore(failWith?: Error) {
  const documents = new Map<string, DocumentData>();
  let runs = 0;
  const run: RunCheckinTransaction = async (update) => {
    runs += 1;
    if (failWith) throw failWith;
    const pending: [string, DocumentData][] = [];
    const result = await update({
      get: async (reference) => ({ exists: () => documents.has(reference.path) }),
      set: (reference, data) => pending.push([reference.path, data]),
    });
    for (const [path, data] of pending) documents.set(path, data);
    return result;
  };
  return { documents, run, runs: () => runs };
}

const base = {
  orgId: asOrgId('acme'),
  uid: asUserId('u1'),
  member: { primaryServiceId: 'svc-sales', teamId: null },
  now: new Date(2024, 11, 30, 9, 0), // Monday 30 December 2024, local
};
const answers = { charge: 5, collaboration: 4, management: 4, engagement: 3, clarteAutonomie: 4 };
const PATH = 'orgs/acme/checkins/u1_2025-W01';

describe('submitCheckin', () => {
  afterEach(() => vi.restoreAllMocks());

  it('creates the week document of a working week with its answers and score', async () => {
    const store = fakeStore();
    const result = await submitCheckin({ ...base, answers: { ...answers, extra: 1 } }, store.run);

    const stored = store.documents.get(PATH)!;
    expect(stored).toMatchObject({
      id: 'u1_2025-W01',
      orgId: 'acme',
      userId: 'u1',
      weekKey: '2025-W01',
      year: 2025,
      week: 1,
      status: 'working',
      serviceId: 'svc-sales',
      version: 1,
      answers,
      score: 4,
    });
    expect(Object.keys(stored.answers)).toEqual([
      'charge',
      'collaboration',
      'management',
      'engagement',
      'clarteAutonomie',
    ]);
    expect(stored.weekStart).toEqual(Timestamp.fromDate(new Date('2024-12-30T00:00:00Z')));
    expect(stored.submittedAt).toBeInstanceOf(FieldValue);
    expect(stored).not.toHaveProperty('teamId');
    expect(stored).not.toHaveProperty('departmentId');
    expect(result).toMatchObject({
      checkinId: 'u1_2025-W01',
      weekKey: '2025-W01',
      status: 'working',
      score: 4,
      coinAwarded: true,
    });
  });

  it.each(['on_leave', 'sick'] as const)(
    'stores a %s week without answers or score',
    async (status) => {
      const store = fakeStore();
      const result = await submitCheckin({ ...base, status, answers }, store.run);
      const stored = store.documents.get(PATH)!;
      expect(stored.status).toBe(status);
      expect(stored).not.toHaveProperty('answers');
      expect(stored).not.toHaveProperty('score');
      expect(result).not.toHaveProperty('score');
    },
  );

  it('refuses a second check-in in the same week and writes nothing more', async () => {
    const store = fakeStore();
    await submitCheckin({ ...base, status: 'sick' }, store.run);
    const first = store.documents.get(PATH);

    const later = { ...base, answers, now: new Date(2025, 0, 5, 22, 0) }; // Sunday of the same week
    const second = submitCheckin(later, store.run);
    await expect(second).rejects.toThrow(new CheckinError('ALREADY_CHECKED_IN').message);
    await expect(second).rejects.toMatchObject({
      name: 'CheckinError',
      code: 'ALREADY_CHECKED_IN',
    });
    expect(store.documents.get(PATH)).toBe(first);
    expect(store.documents.size).toBe(1);
  });

  it.each([
    ['missing answers', undefined],
    ['a missing dimension', { ...answers, clarteAutonomie: undefined }],
    ['a value out of range', { ...answers, charge: 6 }],
    ['a fraction', { ...answers, charge: 3.5 }],
  ])('refuses %s before any transaction', async (_name, given) => {
    const store = fakeStore();
    await expect(submitCheckin({ ...base, answers: given }, store.run)).rejects.toMatchObject({
      code: 'INVALID_ANSWERS',
      message: 'Invalid answers: all 5 dimensions required with values 1-5',
    });
    expect(store.runs()).toBe(0);
  });

  it('reports any other failure as TRANSACTION_FAILED and logs it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const refusal = new BackendError('permission-denied', 'Missing or insufficient permissions');
    const store = fakeStore(refusal);
    await expect(submitCheckin({ ...base, answers }, store.run)).rejects.toMatchObject({
      code: 'TRANSACTION_FAILED',
      message: 'Erreur lors de la soumission du check-in',
      cause: refusal,
    });
    expect(log).toHaveBeenCalledWith('[checkin] Transaction failed:', refusal);
  });
});

// The weekly check-in: one document per member and ISO week, created once in a transaction.
import {
  getDoc,
  onSnapshot,
  runTransaction,
  serverTimestamp,
  Timestamp,
  type DocumentData,
  type DocumentReference,
  type DocumentSnapshot,
  type Unsubscribe,
} from '@quorvel/backend-client';

import { COLLECTIONS, db, typedDoc, type OrgId, type UserId } from '../../../core';
import { CATEGORY_KEYS, type CheckinAnswers } from './categories';
import { CheckinError } from './checkinErrors';
import {
  computeScore,
  isCompleteAnswers,
  readCheckin,
  withoutAbsentValues,
  type Checkin,
  type CheckinStatus,
} from './checkinModel';
import { getWeekInfo } from './week';

export const checkinId = (uid: UserId, weekKey: string) => `${uid}_${weekKey}`;

export function checkinRef(orgId: OrgId, uid: UserId, weekKey: string): DocumentReference {
  return typedDoc(COLLECTIONS.checkins(orgId), checkinId(uid, weekKey));
}

/** The profile fields copied onto the check-in. */
export interface CheckinMember {
  primaryServiceId?: string | null;
  teamId?: string | null;
}

export interface SubmitCheckinInput {
  orgId: OrgId;
  uid: UserId;
  member: CheckinMember;
  /** Required for "working"; ignored for an away status. */
  answers?: Partial<Record<string, unknown>>;
  status?: CheckinStatus;
  /** The moment whose local date decides the week (default now). */
  now?: Date;
}

export interface CheckinResult {
  checkinId: string;
  weekKey: string;
  status: CheckinStatus;
  score?: number;
  answers?: CheckinAnswers;
  /** Client time; the stored `submittedAt` is the backend's. */
  submittedAt: Date;
  /** Always true: the backend credits the coins once the document exists. */
  coinAwarded: true;
}

/** What the check-in needs of a transaction: one read, then one write. */
export interface CheckinTransaction {
  get(reference: DocumentReference): Promise<{ exists(): boolean }>;
  set(reference: DocumentReference, data: DocumentData): unknown;
}

export type RunCheckinTransaction = <T>(
  update: (transaction: CheckinTransaction) => Promise<T>,
) => Promise<T>;

const runInBackend: RunCheckinTransaction = (update) => runTransaction(db, update);

/**
 * Records this week's check-in. Fails with CheckinError: INVALID_ANSWERS before any write,
 * ALREADY_CHECKED_IN when the week's document exists (also when another window or device won a
 * race), TRANSACTION_FAILED for anything else.
 */
export async function submitCheckin(
  input: SubmitCheckinInput,
  runInTransaction: RunCheckinTransaction = runInBackend,
): Promise<CheckinResult> {
  const status = input.status ?? 'working';
  const working = status === 'working';
  if (working && !isCompleteAnswers(input.answers)) throw new CheckinError('INVALID_ANSWERS');

  const week = getWeekInfo(input.now);
  const id = checkinId(input.uid, week.weekKey);
  const reference = checkinRef(input.orgId, input.uid, week.weekKey);
  // Only the five dimensions are kept, in their fixed order.
  const answers = working ? pickAnswers(input.answers as CheckinAnswers) : undefined;
  const score = answers ? computeScore(answers) : undefined;

  const document = withoutAbsentValues({
    id,
    orgId: input.orgId,
    userId: input.uid,
    weekKey: week.weekKey,
    year: week.year,
    week: week.week,
    weekStart: Timestamp.fromDate(week.weekStart),
    submittedAt: serverTimestamp(),
    status,
    teamId: input.member.teamId,
    serviceId: input.member.primaryServiceId,
    version: 1,
    answers,
    score,
  });

  try {
    await runInTransaction(async (transaction) => {
      const existing = await transaction.get(reference);
      if (existing.exists()) throw new CheckinError('ALREADY_CHECKED_IN');
      transaction.set(reference, document);
    });
  } catch (error) {
    if (error instanceof CheckinError) throw error;
    console.error('[checkin] Transaction failed:', error);
    throw new CheckinError('TRANSACTION_FAILED', { cause: error });
  }

  return {
    checkinId: id,
    weekKey: week.weekKey,
    status,
    ...(score !== undefined && { score }),
    ...(answers && { answers }),
    submittedAt: new Date(),
    coinAwarded: true,
  };
}

function pickAnswers(answers: CheckinAnswers): CheckinAnswers {
  return Object.fromEntries(CATEGORY_KEYS.map((key) => [key, answers[key]])) as CheckinAnswers;
}

export interface WeeklyCheckinStatus {
  weekKey: string;
  canSubmit: boolean;
  existingCheckin?: Checkin;
}

function statusFrom(weekKey: string, snapshot: DocumentSnapshot): WeeklyCheckinStatus {
  const data = snapshot.data();
  return data === undefined
    ? { weekKey, canSubmit: true }
    : { weekKey, canSubmit: false, existingCheckin: readCheckin(snapshot.id, data) };
}

/** Reads the current week's check-in once. */
export async function getWeeklyCheckinStatus(
  orgId: OrgId,
  uid: UserId,
  now: Date = new Date(),
): Promise<WeeklyCheckinStatus> {
  const { weekKey } = getWeekInfo(now);
  return statusFrom(weekKey, await getDoc(checkinRef(orgId, uid, weekKey)));
}

/** Follows the current week's check-in live; returns the cancel function. */
export function subscribeToWeeklyCheckinStatus(
  orgId: OrgId,
  uid: UserId,
  onStatus: (status: WeeklyCheckinStatus) => void,
  onError?: (error: Error) => void,
  now: Date = new Date(),
): Unsubscribe {
  const { weekKey } = getWeekInfo(now);
  return onSnapshot(
    checkinRef(orgId, uid, weekKey),
    (snapshot) => onStatus(statusFrom(weekKey, snapshot)),
    (error) => {
      console.error('[subscribeToWeeklyCheckinStatus] failed:', error);
      onError?.(error);
    },
  );
}

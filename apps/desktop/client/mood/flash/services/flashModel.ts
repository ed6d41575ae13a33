// Flash moods ("ZerezUzor"): the poll and its answer as the views use them, and the rules on them.
import { readDate } from '../../../core';

export type FlashQuestionType = 'yes_no' | 'rating';
export type FlashAudienceType = 'organization' | 'services';
export type YesNoAnswer = 'yes' | 'no' | 'no_opinion';
export type FlashAnswer = YesNoAnswer | 1 | 2 | 3 | 4 | 5;

export interface FlashMood {
  id: string;
  createdBy: string;
  createdByName: string;
  question: string;
  questionType: FlashQuestionType | (string & {});
  audienceType: FlashAudienceType | (string & {});
  audienceServiceIds: string[];
  targetCount: number;
  responseCount: number;
  yesCount: number;
  noCount: number;
  noOpinionCount: number;
  ratingCount: number;
  ratingSum: number;
  /** Too few members asked: the backend keeps the answer counts hidden. */
  isAnonymized: boolean;
  status: string;
  expiresAt: Date;
  createdAt: Date;
}

export const MAX_QUESTION_LENGTH = 200;
export const FLASH_DURATIONS_HOURS = [12, 24, 48, 72] as const;
export const FLASH_REWARD = 20;

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const text = (value: unknown, fallback = '') => (typeof value === 'string' ? value : fallback);

/** A stored poll read back; absent counters read as 0. */
export function readFlashMood(id: string, data: Record<string, unknown>): FlashMood {
  return {
    id,
    createdBy: text(data.createdBy),
    createdByName: text(data.createdByName, 'Manager') || 'Manager',
    question: text(data.question),
    questionType: text(data.questionType, 'yes_no'),
    audienceType: text(data.audienceType, 'organization'),
    audienceServiceIds: Array.isArray(data.audienceServiceIds)
      ? data.audienceServiceIds.filter((s): s is string => typeof s === 'string')
      : [],
    targetCount: count(data.targetCount),
    responseCount: count(data.responseCount),
    yesCount: count(data.yesCount),
    noCount: count(data.noCount),
    noOpinionCount: count(data.noOpinionCount),
    ratingCount: count(data.ratingCount),
    ratingSum: count(data.ratingSum),
    isAnonymized: data.isAnonymized === true,
    status: text(data.status),
    expiresAt: readDate(data.expiresAt),
    createdAt: readDate(data.createdAt),
  };
}

/** Active and not yet expired at `now`. */
export const isRunning = (poll: FlashMood, now: Date) =>
  poll.status === 'active' && poll.expiresAt.getTime() > now.getTime();

export function isValidAnswer(type: string, answer: unknown): answer is FlashAnswer {
  if (type === 'yes_no') return answer === 'yes' || answer === 'no' || answer === 'no_opinion';
  return typeof answer === 'number' && Number.isInteger(answer) && answer >= 1 && answer <= 5;
}

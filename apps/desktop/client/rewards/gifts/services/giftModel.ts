// A peer gift as the client reads it.
import { readDate } from '../../../core';

export const MAX_GIFT_MESSAGE = 500;
export const GIFT_MIN = 1;
export const GIFT_MAX = 100;

export interface Gift {
  id: string;
  senderUid: string;
  receiverUid: string;
  senderName: string;
  senderPhotoURL: string | null;
  receiverName: string;
  receiverPhotoURL: string | null;
  amount: number;
  message: string;
  isPublic: boolean;
  status: string;
  thanked: boolean;
  thankMessage: string | null;
  reactions: Record<string, string[]>;
  reactionCounts: Record<string, number>;
  commentCount: number;
  createdAt: Date | null;
}

type Stored = Record<string, unknown>;
const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const num = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : 0;

function readMap<T>(value: unknown, keep: (v: unknown) => T | null): Record<string, T> {
  const out: Record<string, T> = {};
  if (value === null || typeof value !== 'object') return out;
  for (const [key, entry] of Object.entries(value as Stored)) {
    const kept = keep(entry);
    if (kept !== null) out[key] = kept;
  }
  return out;
}

export function readGift(id: string, stored: Stored): Gift {
  return {
    id,
    senderUid: text(stored.senderUid) ?? '',
    receiverUid: text(stored.receiverUid) ?? '',
    senderName: text(stored.senderName) ?? '',
    senderPhotoURL: text(stored.senderPhotoURL),
    receiverName: text(stored.receiverName) ?? '',
    receiverPhotoURL: text(stored.receiverPhotoURL),
    amount: num(stored.amount),
    message: text(stored.message) ?? '',
    isPublic: stored.isPublic === true,
    status: text(stored.status) ?? 'pending',
    thanked: stored.thanked === true,
    thankMessage: text(stored.thankMessage),
    reactions: readMap(stored.reactions, (v) =>
      Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string') : null,
    ),
    reactionCounts: readMap(stored.reactionCounts, (v) =>
      typeof v === 'number' && Number.isFinite(v) ? v : null,
    ),
    commentCount: num(stored.commentCount),
    createdAt: stored.createdAt ? readDate(stored.createdAt) : null,
  };
}

/** Gifts of several lists, one entry per id, newest first, cut to `max`. */
export function mergeGifts(lists: readonly (readonly Gift[])[], max = Infinity): Gift[] {
  const byId = new Map<string, Gift>();
  for (const list of lists) for (const gift of list) byId.set(gift.id, gift);
  return [...byId.values()]
    .sort((a, b) => (b.createdAt?.getTime() ?? 0) - (a.createdAt?.getTime() ?? 0))
    .slice(0, max);
}

/** "LD" for "Léa Dubois": first letters of the words, upper case, at most two. */
export function giftInitials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter(Boolean)
    .map((word) => word[0]?.toUpperCase() ?? '')
    .join('');
  return letters.slice(0, 2) || '?';
}

/** The amount kept within the dialog's bounds. */
export const clampGiftAmount = (amount: number) =>
  Math.min(GIFT_MAX, Math.max(GIFT_MIN, Math.round(amount)));

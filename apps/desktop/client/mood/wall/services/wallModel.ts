// Wall posts and comments as the client reads them. Stored texts are plain text with tokens,
// written by members: they are shown through RichText only, never as markup.
import { readDate } from '../../../core';
import type { Gift } from '../../../rewards/gifts/services/giftModel';

export const MAX_POST_CONTENT_LENGTH = 140;

/** Post types the backend writes about wins and events; members write "user_post" only. */
export type WallPostType =
  | 'user_post'
  | 'pronostic_cycle_winner'
  | 'pronostic_final_winner'
  | 'season_end'
  | 'blindtest_win'
  | 'quiz_win'
  | 'challenge_win'
  | 'event_summary';

export type Reactions = Record<string, string[]>;
export type ReactionCounts = Record<string, number>;

export interface WallPost {
  id: string;
  orgId: string;
  type: string;
  authorUid: string | null;
  authorName: string;
  authorPhotoURL: string | null;
  content: string;
  imageURL: string | null;
  imageKind: string | null;
  podiumImageUrl: string | null;
  reactions: Reactions;
  reactionCounts: ReactionCounts;
  commentCount: number;
  visibleToUids: string[];
  /** Null until the backend has stamped it (sorts as time 0). */
  createdAt: Date | null;
  updatedAt: Date | null;
  // Fields of the backend's types.
  leagueName: string | null;
  rank: number | null;
  cycleMode: string | null;
  amountWon: number | null;
  gameName: string | null;
  topWinner: { name: string; score: number } | null;
  topTeam: { name: string; score: number } | null;
  opponentName: string | null;
  winnerScore: number | null;
  loserScore: number | null;
  eventName: string | null;
  participantCount: number | null;
  averageRating: number | null;
}

export interface WallComment {
  id: string;
  parentType: 'post' | 'gift';
  parentId: string;
  authorUid: string;
  authorName: string;
  authorPhotoURL: string | null;
  content: string;
  imageURL: string | null;
  reactions: Reactions;
  reactionCounts: ReactionCounts;
  createdAt: Date | null;
  updatedAt: Date | null;
}

/** A feed entry: a post, or a completed gift. */
export type FeedItem = { itemType: 'post'; data: WallPost } | { itemType: 'gift'; data: Gift };

type Stored = Record<string, unknown>;

const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const num = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;
const date = (value: unknown): Date | null =>
  value === null || value === undefined ? null : readDate(value);

function readReactions(value: unknown): Reactions {
  const out: Reactions = {};
  if (value === null || typeof value !== 'object') return out;
  for (const [emoji, uids] of Object.entries(value as Stored)) {
    if (Array.isArray(uids))
      out[emoji] = uids.filter((uid): uid is string => typeof uid === 'string');
  }
  return out;
}

function readCounts(value: unknown): ReactionCounts {
  const out: ReactionCounts = {};
  if (value === null || typeof value !== 'object') return out;
  for (const [emoji, count] of Object.entries(value as Stored)) {
    const n = num(count);
    if (n !== null) out[emoji] = n;
  }
  return out;
}

function readScore(value: unknown): { name: string; score: number } | null {
  if (value === null || typeof value !== 'object') return null;
  const entry = value as Stored;
  const name = text(entry.name);
  return name === null ? null : { name, score: num(entry.score) ?? 0 };
}

export function readWallPost(id: string, stored: Stored): WallPost {
  return {
    id,
    orgId: text(stored.orgId) ?? '',
    type: text(stored.type) ?? 'user_post',
    authorUid: text(stored.authorUid),
    authorName: text(stored.authorName) ?? 'Anonyme',
    authorPhotoURL: text(stored.authorPhotoURL),
    content: text(stored.content) ?? '',
    imageURL: text(stored.imageURL),
    imageKind: text(stored.imageKind),
    podiumImageUrl: text(stored.podiumImageUrl),
    reactions: readReactions(stored.reactions),
    reactionCounts: readCounts(stored.reactionCounts),
    commentCount: num(stored.commentCount) ?? 0,
    visibleToUids: Array.isArray(stored.visibleToUids)
      ? stored.visibleToUids.filter((uid): uid is string => typeof uid === 'string')
      : [],
    createdAt: date(stored.createdAt),
    updatedAt: date(stored.updatedAt),
    leagueName: text(stored.leagueName),
    rank: num(stored.rank),
    cycleMode: text(stored.cycleMode),
    amountWon: num(stored.amountWon),
    gameName: text(stored.gameName),
    topWinner: readScore(stored.topWinner),
    topTeam: readScore(stored.topTeam),
    opponentName: text(stored.opponentName),
    winnerScore: num(stored.winnerScore),
    loserScore: num(stored.loserScore),
    eventName: text(stored.eventName),
    participantCount: num(stored.participantCount),
    averageRating: num(stored.averageRating),
  };
}

export function readWallComment(id: string, stored: Stored): WallComment {
  return {
    id,
    parentType: stored.parentType === 'gift' ? 'gift' : 'post',
    parentId: text(stored.parentId) ?? '',
    authorUid: text(stored.authorUid) ?? '',
    authorName: text(stored.authorName) ?? 'Utilisateur',
    authorPhotoURL: text(stored.authorPhotoURL),
    content: text(stored.content) ?? '',
    imageURL: text(stored.imageURL),
    reactions: readReactions(stored.reactions),
    reactionCounts: readCounts(stored.reactionCounts),
    createdAt: date(stored.createdAt),
    updatedAt: date(stored.updatedAt),
  };
}

/** Whether the member sees the post: no audience list, or one naming them. */
export function isVisibleTo(post: Pick<WallPost, 'visibleToUids'>, uid: string): boolean {
  return post.visibleToUids.length === 0 || post.visibleToUids.includes(uid);
}

export const timeOf = (item: { createdAt: Date | null }): number =>
  item.createdAt ? item.createdAt.getTime() : 0;

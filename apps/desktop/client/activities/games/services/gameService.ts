// The games' reads, callables and the two writes a player makes (an answer, leaving the game).
import {
  doc,
  httpsCallable,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
  where,
  addDoc,
} from '@quorvel/backend-client';

import {
  backendSettings,
  bareErrorCode,
  callWithRetry,
  assertConnected,
  db,
  errorMessage,
  functions,
  typedCollection,
  typedDoc,
  type OrgId,
} from '../../../core';
import { readGame, UPCOMING_STATUSES, type Game } from './gameModel';

type Stored = Record<string, unknown>;
type Unsubscribe = () => void;

const gamesPath = (orgId: OrgId) => `orgs/${orgId}/addons/blindtest/games`;
const gamePath = (orgId: OrgId, gameId: string) => `${gamesPath(orgId)}/${gameId}`;

export interface Player {
  id: string;
  displayName: string;
  photoURL: string | null;
  score: number;
  rank?: number;
  fastestCorrect: number;
  correctAnswers: number;
  hasLeftGame: boolean;
}

export interface Registration {
  id: string;
  odName: string;
  odPhotoURL: string | null;
}

export interface GameResponse {
  questionIndex: number;
  answerIndex: number;
  isCorrect: boolean | null;
  pointsAwarded: number | null;
  correctOptionIndex?: number;
  wasBlocked: boolean;
  processed: boolean;
}

export interface TrackQuestion {
  index: number;
  audioUrl: string;
  options: string[];
  revealed: boolean;
  correctOptionIndex?: number;
  trackName?: string;
  artistName?: string;
  artworkUrl?: string;
  firstCorrectName?: string | null;
}

const num = (v: unknown, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);
const str = (v: unknown) => (typeof v === 'string' ? v : undefined);

export function readPlayer(id: string, d: Stored): Player {
  return {
    id,
    displayName: str(d.displayName) ?? 'Anonyme',
    photoURL: str(d.photoURL) ?? null,
    score: num(d.score),
    ...(typeof d.rank === 'number' ? { rank: d.rank } : {}),
    fastestCorrect: num(d.fastestCorrect),
    correctAnswers: num(d.correctAnswers),
    hasLeftGame: d.hasLeftGame === true,
  };
}

/** An address the backend gave, made absolute against the backend when it is relative. */
export function resolveMediaUrl(url: string): string {
  if (!url || /^[a-z]+:/i.test(url)) return url;
  return new URL(url, backendSettings.backendUrl).toString();
}

function readTrack(d: Stored, position: number): TrackQuestion {
  return {
    index: num(d.index, position),
    audioUrl: resolveMediaUrl(str(d.audioUrl) ?? ''),
    options: Array.isArray(d.options)
      ? d.options.filter((o): o is string => typeof o === 'string')
      : [],
    revealed: d.revealed === true,
    ...(typeof d.correctOptionIndex === 'number'
      ? { correctOptionIndex: d.correctOptionIndex }
      : {}),
    ...(str(d.trackName) ? { trackName: str(d.trackName) } : {}),
    ...(str(d.artistName) ? { artistName: str(d.artistName) } : {}),
    ...(str(d.artworkUrl) ? { artworkUrl: str(d.artworkUrl) } : {}),
    firstCorrectName: str(d.firstCorrectName) ?? null,
  };
}

export function subscribeToUpcomingGames(
  orgId: OrgId,
  onData: (games: Game[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const q = query(
    typedCollection<Stored>(gamesPath(orgId)),
    where('status', 'in', UPCOMING_STATUSES),
    orderBy('scheduledAt', 'asc'),
  );
  return onSnapshot(q, (s) => onData(s.docs.map((d) => readGame(d.id, d.data()))), onError);
}

export function subscribeToFinishedGames(
  orgId: OrgId,
  count: number,
  onData: (games: Game[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const q = query(
    typedCollection<Stored>(gamesPath(orgId)),
    where('status', '==', 'finished'),
    orderBy('endedAt', 'desc'),
    limit(count),
  );
  return onSnapshot(q, (s) => onData(s.docs.map((d) => readGame(d.id, d.data()))), onError);
}

export function subscribeToBlindTestGame(
  orgId: OrgId,
  gameId: string,
  onData: (game: Game | null) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  return onSnapshot(
    typedDoc<Stored>(gamesPath(orgId), gameId),
    (s) => {
      const data = s.data();
      onData(data === undefined ? null : readGame(s.id, data));
    },
    onError,
  );
}

export function subscribeToRegistrations(
  orgId: OrgId,
  gameId: string,
  onData: (registrations: Registration[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  return onSnapshot(
    typedCollection<Stored>(`${gamePath(orgId, gameId)}/registrations`),
    (s) =>
      onData(
        s.docs.map((d) => ({
          id: d.id,
          odName: str(d.data().odName) ?? 'Anonyme',
          odPhotoURL: str(d.data().odPhotoURL) ?? null,
        })),
      ),
    onError,
  );
}

/** Players by score, at most `count` (the lobby list passes no order). */
export function subscribeToPlayers(
  orgId: OrgId,
  gameId: string,
  count: number,
  ordered: boolean,
  onData: (players: Player[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const players = typedCollection<Stored>(`${gamePath(orgId, gameId)}/players`);
  const q = ordered
    ? query(players, orderBy('score', 'desc'), limit(count))
    : query(players, limit(count));
  return onSnapshot(q, (s) => onData(s.docs.map((d) => readPlayer(d.id, d.data()))), onError);
}

export function subscribeToMyPlayer(
  orgId: OrgId,
  gameId: string,
  uid: string,
  onData: (player: Player | null) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  return onSnapshot(
    typedDoc<Stored>(`${gamePath(orgId, gameId)}/players`, uid),
    (s) => {
      const data = s.data();
      onData(data === undefined ? null : readPlayer(s.id, data));
    },
    onError,
  );
}

export function subscribeToMyResponses(
  orgId: OrgId,
  gameId: string,
  uid: string,
  onData: (responses: Record<number, GameResponse>) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const q = query(
    typedCollection<Stored>(`${gamePath(orgId, gameId)}/responses`),
    where('uid', '==', uid),
    orderBy('questionIndex', 'asc'),
  );
  return onSnapshot(
    q,
    (s) => {
      const map: Record<number, GameResponse> = {};
      for (const d of s.docs) {
        const r = d.data();
        const index = num(r.questionIndex, -1);
        map[index] = {
          questionIndex: index,
          answerIndex: num(r.answerIndex, -1),
          isCorrect: typeof r.isCorrect === 'boolean' ? r.isCorrect : null,
          pointsAwarded: typeof r.pointsAwarded === 'number' ? r.pointsAwarded : null,
          ...(typeof r.correctOptionIndex === 'number'
            ? { correctOptionIndex: r.correctOptionIndex }
            : {}),
          wasBlocked: r.wasBlocked === true,
          processed: r.processed === true,
        };
      }
      onData(map);
    },
    onError,
  );
}

export function subscribeToAllQuestions(
  orgId: OrgId,
  gameId: string,
  onData: (questions: TrackQuestion[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const q = query(
    typedCollection<Stored>(`${gamePath(orgId, gameId)}/questions`),
    orderBy('index', 'asc'),
  );
  return onSnapshot(q, (s) => onData(s.docs.map((d, i) => readTrack(d.data(), i))), onError);
}

async function callGame(
  name: string,
  orgId: OrgId,
  gameId: string,
  connected = false,
): Promise<void> {
  if (connected) assertConnected();
  const call = httpsCallable<{ orgId: string; gameId: string }, unknown>(functions, name);
  await callWithRetry(() => call({ orgId, gameId }), 'BlindTest');
}

export const registerForBlindTest = (orgId: OrgId, gameId: string) =>
  callGame('registerForBlindTest', orgId, gameId);
export const unregisterFromBlindTest = (orgId: OrgId, gameId: string) =>
  callGame('unregisterFromBlindTest', orgId, gameId);
export const openBlindTestLobby = (orgId: OrgId, gameId: string) =>
  callGame('openBlindTestLobby', orgId, gameId);
export const joinBlindTestGame = (orgId: OrgId, gameId: string) =>
  callGame('joinBlindTestGame', orgId, gameId, true);
export const leaveBlindTestGame = (orgId: OrgId, gameId: string) =>
  callGame('leaveBlindTestGame', orgId, gameId, true);
export const startBlindTestGame = (orgId: OrgId, gameId: string) =>
  callGame('startBlindTestGame', orgId, gameId);

export interface CreateGameInput {
  kind: 'blindtest' | 'quiz';
  scheduledAt: Date;
  theme: string;
  questionCount: number;
  autoStartEnabled: boolean;
  minPlayers: number;
  /** Also files a weekly schedule: a game on the same weekday and time every week. */
  weekly?: boolean;
}

export async function createGame(orgId: OrgId, input: CreateGameInput): Promise<string> {
  const call = httpsCallable<Stored, { gameId: string }>(
    functions,
    input.kind === 'quiz' ? 'createLiveQuiz' : 'createBlindTestGame',
  );
  const result = await callWithRetry(() =>
    call({
      orgId,
      scheduledAt: input.scheduledAt.toISOString(),
      config: { theme: input.theme, questionCount: input.questionCount },
      autoStartEnabled: input.autoStartEnabled,
      minPlayers: input.minPlayers,
      ...(input.weekly ? { weekly: true } : {}),
    }),
  );
  return result.data.gameId;
}

/** Sets `hasLeftGame`; errors are ignored (the page is going away). */
export function markPlayerLeftGame(orgId: OrgId, gameId: string, uid: string): void {
  void updateDoc(doc(db, `${gamePath(orgId, gameId)}/players/${uid}`), { hasLeftGame: true }).catch(
    () => {},
  );
}

export type AnswerError = 'already_answered' | 'too_late' | 'network_error' | 'unknown';
export type AnswerResult = { success: true } | { success: false; error: AnswerError };

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const NETWORK_CODES = new Set(['unavailable', 'network-request-failed', 'deadline-exceeded']);

/**
 * Writes the answer. A refusal saying "already" is a second answer, "time" a late one; any other
 * refusal means the question is not open on the server yet (this screen may run slightly ahead):
 * tried again every 500 ms, 10 times, then taken as too late. Network failures are tried again
 * after 100 ms and 200 ms.
 */
export async function submitAnswerDirect(
  orgId: OrgId,
  gameId: string,
  uid: string,
  questionIndex: number,
  answerIndex: number,
  answerText: string,
): Promise<AnswerResult> {
  const id = `${questionIndex}_${uid}`;
  const ref = doc(db, `${gamePath(orgId, gameId)}/responses/${id}`);
  let notOpen = 0;
  let network = 0;
  for (;;) {
    try {
      await setDoc(ref, {
        id,
        questionIndex,
        uid,
        answer: answerText ?? '',
        answerIndex,
        submittedAt: serverTimestamp(),
        clientSubmittedAt: Date.now(),
        isCorrect: null,
        pointsAwarded: null,
        wasBlocked: false,
        processed: false,
      });
      return { success: true };
    } catch (error) {
      const code = bareErrorCode(error);
      const message = errorMessage(error);
      if (code === 'permission-denied') {
        if (message.includes('already')) return { success: false, error: 'already_answered' };
        if (message.includes('time')) return { success: false, error: 'too_late' };
        if (notOpen >= 10) return { success: false, error: 'too_late' };
        notOpen += 1;
        await wait(500);
        continue;
      }
      if (NETWORK_CODES.has(code) || message.includes('network') || message.includes('offline')) {
        if (network >= 2) return { success: false, error: 'network_error' };
        await wait(100 * 2 ** network);
        network += 1;
        continue;
      }
      return { success: false, error: 'unknown' };
    }
  }
}

export interface Reaction {
  id: string;
  emoji: string;
  uid: string;
  displayName: string;
  text?: string;
  createdAt: Date | null;
}

export function subscribeToReactions(
  orgId: OrgId,
  gameId: string,
  onData: (reactions: Reaction[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const q = query(
    typedCollection<Stored>(`${gamePath(orgId, gameId)}/reactions`),
    orderBy('createdAt', 'desc'),
    limit(50),
  );
  return onSnapshot(
    q,
    (s) =>
      onData(
        s.docs.map((d) => {
          const r = d.data();
          const created = r.createdAt as { toDate?: () => Date } | null | undefined;
          return {
            id: d.id,
            emoji: str(r.emoji) ?? '',
            uid: str(r.uid) ?? '',
            displayName: str(r.displayName) ?? 'Anonyme',
            ...(str(r.text) ? { text: str(r.text) } : {}),
            createdAt: created && typeof created.toDate === 'function' ? created.toDate() : null,
          };
        }),
      ),
    onError,
  );
}

export async function addReaction(
  orgId: OrgId,
  gameId: string,
  uid: string,
  displayName: string,
  emoji: string,
  text: string,
): Promise<void> {
  await addDoc(typedCollection<Stored>(`${gamePath(orgId, gameId)}/reactions`), {
    emoji,
    uid,
    displayName: displayName || 'Anonyme',
    createdAt: serverTimestamp(),
    text: text.slice(0, 120),
  });
}

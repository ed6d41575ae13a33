// Turns events, games and challenges into items of the weekly agenda.
import { addDays, setHours, startOfDay } from 'date-fns';

import {
  AGENDA_COLORS,
  isInAgendaWindow,
  type AgendaItem,
  type AgendaPerson,
  type AgendaWindow,
  type MemberName,
} from '../../../core';

/** Anything the backend may hand us as a time: a Date, a Timestamp-like value, or millis. */
export type TimeValue = Date | { toDate(): Date } | number | null | undefined;

export function toDate(value: TimeValue): Date | null {
  if (value == null) return null;
  if (value instanceof Date) return value;
  if (typeof value === 'number') return new Date(value);
  if (typeof value.toDate === 'function') return value.toDate();
  return null;
}

export interface AgendaEventSource {
  id: string;
  title?: string;
  startAt?: TimeValue;
  goingUids?: string[];
  goingCount?: number;
  goingPreview?: { uid: string; userName?: string; userPhotoURL?: string | null }[];
}

export function eventItems(
  events: readonly AgendaEventSource[],
  uid: string,
  window: AgendaWindow,
): AgendaItem[] {
  return events.flatMap((event) => {
    const startAt = toDate(event.startAt);
    if (!isInAgendaWindow(startAt, window)) return [];
    const preview = event.goingPreview ?? [];
    return [
      {
        id: `event:${event.id}`,
        kind: 'event' as const,
        title: event.title || 'Événement',
        color: AGENDA_COLORS.event,
        startAt,
        takesPart: (event.goingUids ?? []).includes(uid) || preview.some((p) => p.uid === uid),
        count: event.goingCount ?? preview.length,
        people: preview.map((p) => ({
          uid: p.uid,
          name: p.userName ?? '',
          photoURL: p.userPhotoURL ?? null,
        })),
      },
    ];
  });
}

export interface AgendaGameSource {
  id: string;
  gameType?: string;
  scheduledAt?: TimeValue;
  config?: { theme?: string };
  quizConfig?: { theme?: string };
  registrationCount?: number;
  playerCount?: number;
}

export function gameItems(games: readonly AgendaGameSource[], window: AgendaWindow): AgendaItem[] {
  return games.flatMap((game) => {
    const startAt = toDate(game.scheduledAt);
    if (!isInAgendaWindow(startAt, window)) return [];
    const isQuiz = game.gameType === 'livequiz';
    return [
      {
        id: `game:${game.id}`,
        kind: isQuiz ? ('quiz' as const) : ('blindtest' as const),
        title: isQuiz ? 'Quiz' : 'Blind Test',
        subtitle: (isQuiz ? game.quizConfig?.theme : game.config?.theme) ?? undefined,
        color: AGENDA_COLORS.game,
        startAt,
        takesPart: false,
        count: game.registrationCount ?? game.playerCount ?? 0,
        people: [],
      },
    ];
  });
}

export interface AgendaChallengeSource {
  id: string;
  status?: string;
  gameType?: string;
  theme?: string;
  createdAt?: TimeValue;
  expiresAt?: TimeValue;
  creatorId?: string;
  opponentId?: string;
}

/**
 * Where a challenge sits in time: its creation or the window's start, whichever is later, moved to
 * 7:00 that day when earlier, or to 7:00 the next day when at or after 23:00.
 */
export function challengePlacement(createdAt: Date, window: AgendaWindow): Date {
  const at = createdAt > window.start ? createdAt : window.start;
  const hour = at.getHours();
  if (hour < 7) return setHours(startOfDay(at), 7);
  if (hour >= 23) return setHours(addDays(startOfDay(at), 1), 7);
  return at;
}

export function challengeItems(
  challenges: readonly AgendaChallengeSource[],
  uid: string,
  namesById: ReadonlyMap<string, MemberName>,
  window: AgendaWindow,
): AgendaItem[] {
  const seen = new Set<string>();
  return challenges.flatMap((challenge) => {
    if (seen.has(challenge.id)) return [];
    seen.add(challenge.id);
    if (challenge.status !== 'active' && challenge.status !== 'generating') return [];
    const createdAt = toDate(challenge.createdAt);
    if (!createdAt || createdAt >= window.end) return [];
    const expiresAt = toDate(challenge.expiresAt);
    if (expiresAt && expiresAt < window.start) return [];
    const person = (id: string | undefined): AgendaPerson => {
      const found = id ? namesById.get(id) : undefined;
      return { uid: id ?? '', name: found?.name ?? '?', photoURL: found?.photoURL ?? null };
    };
    return [
      {
        id: `challenge:${challenge.id}`,
        kind: 'challenge' as const,
        title: 'Défi 1v1',
        subtitle: challenge.theme,
        color: AGENDA_COLORS.challenge,
        startAt: challengePlacement(createdAt, window),
        takesPart: true,
        count: 2,
        people: [person(challenge.creatorId), person(challenge.opponentId)],
        gameTypeLabel: challenge.gameType === 'quiz' ? 'Quiz' : 'Blind Test',
      },
    ];
  });
}

import { useMemo } from 'react';

import { useAuth, useMemberNames, type AgendaItem, type AgendaWindow } from '../../../core';
import {
  challengeItems,
  eventItems,
  gameItems,
  type AgendaChallengeSource,
  type AgendaEventSource,
  type AgendaGameSource,
} from '../services/agendaItems';

const NONE: never[] = [];

// The events, games and challenges the agenda shows: none until those features are built.
const useUpcomingEvents = (): AgendaEventSource[] => NONE;
const useUpcomingGames = (): AgendaGameSource[] => NONE;
const useMyChallenges = (): AgendaChallengeSource[] => NONE;

/** The activities' items of the weekly agenda. */
export function useActivityAgendaItems(window: AgendaWindow): AgendaItem[] {
  const { uid } = useAuth();
  const events = useUpcomingEvents();
  const games = useUpcomingGames();
  const challenges = useMyChallenges();
  const names = useMemberNames();

  return useMemo(() => {
    const me = uid ?? '';
    return [
      ...eventItems(events, me, window),
      ...gameItems(games, window),
      ...challengeItems(challenges, me, names, window),
    ];
  }, [uid, events, games, challenges, names, window]);
}

import { useEffect, useState } from 'react';

import { useLive, useRequiredAuth, type LoadState } from '../../../core';
import type { Game } from '../services/gameModel';
import {
  subscribeToBlindTestGame,
  subscribeToFinishedGames,
  subscribeToMyPlayer,
  subscribeToMyResponses,
  subscribeToPlayers,
  subscribeToRegistrations,
  subscribeToUpcomingGames,
  subscribeToAllQuestions,
  type GameResponse,
  type Player,
  type Registration,
  type TrackQuestion,
} from '../services/gameService';

export function useUpcomingGames(): LoadState<Game[]> {
  const { orgId } = useRequiredAuth();
  return useLive<Game[]>(`upcoming/${orgId}`, (onData, onError) =>
    subscribeToUpcomingGames(orgId, onData, (error) => {
      console.error('[BlindTest] Upcoming games failed', error);
      onError(error);
    }),
  );
}

export function useFinishedGames(count = 10): LoadState<Game[]> {
  const { orgId } = useRequiredAuth();
  return useLive<Game[]>(`finished/${orgId}/${count}`, (onData, onError) =>
    subscribeToFinishedGames(orgId, count, onData, onError),
  );
}

export function useGame(gameId: string | null): LoadState<Game | null> {
  const { orgId } = useRequiredAuth();
  return useLive<Game | null>(gameId ? `game/${orgId}/${gameId}` : null, (onData, onError) =>
    subscribeToBlindTestGame(orgId, gameId ?? '', onData, onError),
  );
}

export function useRegistrations(gameId: string | null): LoadState<Registration[]> {
  const { orgId } = useRequiredAuth();
  return useLive<Registration[]>(
    gameId ? `registrations/${orgId}/${gameId}` : null,
    (onData, onError) => subscribeToRegistrations(orgId, gameId ?? '', onData, onError),
  );
}

export function usePlayers(
  gameId: string | null,
  count: number,
  ordered: boolean,
): LoadState<Player[]> {
  const { orgId } = useRequiredAuth();
  return useLive<Player[]>(
    gameId ? `players/${orgId}/${gameId}/${count}/${ordered}` : null,
    (onData, onError) => subscribeToPlayers(orgId, gameId ?? '', count, ordered, onData, onError),
  );
}

export function useMyPlayer(gameId: string | null): LoadState<Player | null> {
  const { orgId, uid } = useRequiredAuth();
  return useLive<Player | null>(gameId ? `me/${orgId}/${gameId}/${uid}` : null, (onData, onError) =>
    subscribeToMyPlayer(orgId, gameId ?? '', uid, onData, onError),
  );
}

export function useMyResponses(gameId: string | null): LoadState<Record<number, GameResponse>> {
  const { orgId, uid } = useRequiredAuth();
  return useLive<Record<number, GameResponse>>(
    gameId ? `responses/${orgId}/${gameId}/${uid}` : null,
    (onData, onError) => subscribeToMyResponses(orgId, gameId ?? '', uid, onData, onError),
  );
}

export function useTrackQuestions(
  gameId: string | null,
  enabled: boolean,
): LoadState<TrackQuestion[]> {
  const { orgId } = useRequiredAuth();
  return useLive<TrackQuestion[]>(
    gameId && enabled ? `questions/${orgId}/${gameId}` : null,
    (onData, onError) => subscribeToAllQuestions(orgId, gameId ?? '', onData, onError),
  );
}

/** The time, refreshed every second. */
export function useNow(intervalMs = 1000): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

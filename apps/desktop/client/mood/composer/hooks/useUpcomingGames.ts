// Upcoming blind tests and quizzes, for game links; read only while the member types one.
import { onSnapshot, orderBy, query, where } from '@quorvel/backend-client';
import { useEffect, useState } from 'react';

import { typedCollection, useAuthState } from '../../../core';
import type { UpcomingGame } from '../services/composerText';

const UPCOMING = [
  'draft',
  'scheduled',
  'lobby',
  'countdown',
  'playing',
  'revealing',
  'tiebreaker_intro',
  'tiebreaker_playing',
  'tiebreaker_revealing',
];

export function useUpcomingGames(enabled: boolean): UpcomingGame[] {
  const { orgId } = useAuthState();
  const [games, setGames] = useState<UpcomingGame[]>([]);
  useEffect(() => {
    if (!enabled || !orgId) return undefined;
    const games = query(
      typedCollection<Record<string, unknown>>(`orgs/${orgId}/addons/blindtest/games`),
      where('status', 'in', UPCOMING),
      orderBy('scheduledAt', 'asc'),
    );
    return onSnapshot(
      games,
      (snapshot) =>
        setGames(
          snapshot.docs.map((doc) => {
            const data = doc.data() as {
              gameType?: unknown;
              config?: { theme?: unknown };
              quizConfig?: { theme?: unknown };
            };
            const theme = data.config?.theme ?? data.quizConfig?.theme;
            return {
              id: doc.id,
              isQuiz: data.gameType === 'livequiz',
              theme: typeof theme === 'string' && theme.trim() ? theme.trim() : null,
            };
          }),
        ),
      // Games may not be offered to this organisation: no suggestions then.
      () => setGames([]),
    );
  }, [enabled, orgId]);
  return games;
}

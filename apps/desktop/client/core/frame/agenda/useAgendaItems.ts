import { useMemo } from 'react';

import { useAuth } from '../../session/hooks/useAuth';
import { useAgendaChallenges, useAgendaEvents, useAgendaGames, useFrameUserNames } from '../slots';
import {
  agendaWindow,
  challengeItems,
  eventItems,
  gameItems,
  sortByStart,
  type AgendaWindow,
} from './agendaItems';

/** The agenda's items for the seven days from today, sorted by start time. */
export function useAgendaItems(now: Date) {
  const { uid } = useAuth();
  const events = useAgendaEvents();
  const games = useAgendaGames();
  const challenges = useAgendaChallenges();
  const names = useFrameUserNames();

  const day = now.toDateString();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the window only moves when the day does
  const window: AgendaWindow = useMemo(() => agendaWindow(now), [day]);

  return useMemo(() => {
    const me = uid ?? '';
    const items = sortByStart([
      ...eventItems(events, me, window),
      ...gameItems(games, window),
      ...challengeItems(challenges, me, names, window),
    ]);
    return { window, items, challenges: items.filter((i) => i.kind === 'challenge') };
  }, [uid, events, games, challenges, names, window]);
}

import { useMemo } from 'react';

import { useFrameSlots } from '../slots';
import { agendaWindow, sortByStart, type AgendaWindow } from './agendaItems';

/** The agenda's items for the seven days from today, sorted by start time. */
export function useAgendaItems(now: Date) {
  const { useAgendaItems: useAreaItems } = useFrameSlots();

  const day = now.toDateString();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the window only moves when the day does
  const window: AgendaWindow = useMemo(() => agendaWindow(now), [day]);
  const areaItems = useAreaItems(window);

  return useMemo(() => {
    const items = sortByStart(areaItems);
    return { window, items, challenges: items.filter((i) => i.kind === 'challenge') };
  }, [areaItems, window]);
}

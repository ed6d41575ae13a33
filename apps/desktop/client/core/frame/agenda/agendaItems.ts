// The items of the weekly agenda and where they sit in its grid; the areas supply them.
import { addDays, isSameDay, startOfDay, startOfHour } from 'date-fns';

export type AgendaKind = 'event' | 'blindtest' | 'quiz' | 'challenge';

export interface AgendaPerson {
  uid: string;
  name: string;
  photoURL?: string | null;
}

export interface AgendaItem {
  id: string;
  kind: AgendaKind;
  title: string;
  subtitle?: string;
  color: string;
  startAt: Date;
  takesPart: boolean;
  count: number;
  people: AgendaPerson[];
  /** For challenges: "Quiz" or "Blind Test". */
  gameTypeLabel?: string;
}

export interface AgendaWindow {
  start: Date;
  /** Exclusive. */
  end: Date;
}

/** Seven days from today at 00:00 local time. */
export function agendaWindow(now: Date): AgendaWindow {
  const start = startOfDay(now);
  return { start, end: addDays(start, 7) };
}

/** Whether a moment falls inside the window. */
export const isInAgendaWindow = (date: Date | null, window: AgendaWindow): date is Date =>
  date !== null && date >= window.start && date < window.end;

export const AGENDA_COLORS = { event: '#3B82F6', game: '#F97316', challenge: '#10B981' } as const;

/** A hook that gives an area's items for the agenda's window. */
export type AgendaSource = (window: AgendaWindow) => AgendaItem[];

export const sortByStart = (items: AgendaItem[]) =>
  [...items].sort((a, b) => a.startAt.getTime() - b.startAt.getTime());

export const GRID_FIRST_HOUR = 7;
export const GRID_LAST_HOUR = 23;

/** The items of one grid cell: starting on `day` within `hour`. Challenges never enter the grid. */
export function cellItems(items: readonly AgendaItem[], day: Date, hour: number): AgendaItem[] {
  return items.filter(
    (item) =>
      item.kind !== 'challenge' &&
      isSameDay(item.startAt, day) &&
      startOfHour(item.startAt).getHours() === hour &&
      hour >= GRID_FIRST_HOUR,
  );
}

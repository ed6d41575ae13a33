// The wall's ways of saying when: card ages, thread ages and the feed's day separators.
import { format, isSameDay, startOfDay, subDays } from 'date-fns';
import { fr } from 'date-fns/locale';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;

/** A card's age: "A l'instant", minutes, hours, days under a week, else "3 mars". */
export function cardAge(at: Date | null, now: Date = new Date()): string {
  if (!at) return "A l'instant";
  const elapsed = Math.max(0, now.getTime() - at.getTime());
  if (elapsed < MINUTE) return "A l'instant";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}min`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h`;
  if (elapsed < WEEK) return `${Math.floor(elapsed / DAY)}j`;
  return format(at, 'd MMM', { locale: fr });
}

/** A comment's age in a thread: hours keep counting past a day. */
export function commentAge(at: Date | null, now: Date = new Date()): string {
  if (!at) return "A l'instant";
  const elapsed = Math.max(0, now.getTime() - at.getTime());
  if (elapsed < MINUTE) return "A l'instant";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}min`;
  return `${Math.floor(elapsed / HOUR)}h`;
}

/** The separator of a local calendar day: "Aujourd'hui", "Hier" or "Lundi 3 mars". */
export function daySeparator(day: Date, now: Date = new Date()): string {
  if (isSameDay(day, now)) return "Aujourd'hui";
  if (isSameDay(day, subDays(now, 1))) return 'Hier';
  const label = format(day, 'EEEE d MMMM', { locale: fr });
  return label.charAt(0).toUpperCase() + label.slice(1);
}

/** The key of an item's local day (items without a time count as now). */
export function dayKey(at: Date | null): string {
  return format(startOfDay(at ?? new Date()), 'yyyy-MM-dd');
}

/** "+2 nouveaux", "3 commentaires", "1 nouveau message": the French plural by count. */
export function plural(count: number, word: string, suffix = 's'): string {
  return `${count} ${word}${count > 1 ? suffix : ''}`;
}

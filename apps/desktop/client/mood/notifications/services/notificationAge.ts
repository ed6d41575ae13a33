import { format } from 'date-fns';
import { fr } from 'date-fns/locale';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** The drop-down's short age: "A l'instant", then minutes, hours and days. */
export function shortAge(createdAt: Date, now: Date = new Date()): string {
  const elapsed = Math.max(0, now.getTime() - createdAt.getTime());
  if (elapsed < MINUTE) return "A l'instant";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}min`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h`;
  return `${Math.floor(elapsed / DAY)}j`;
}

/** The page's day: today, yesterday, a few days ago, else the date in full. */
export function dayLabel(createdAt: Date, now: Date = new Date()): string {
  const elapsed = Math.max(0, now.getTime() - createdAt.getTime());
  if (elapsed < DAY) return "Aujourd'hui";
  if (elapsed < 2 * DAY) return 'Hier';
  if (elapsed < 7 * DAY) return `Il y a ${Math.floor(elapsed / DAY)} jours`;
  return format(createdAt, 'd MMMM', { locale: fr });
}

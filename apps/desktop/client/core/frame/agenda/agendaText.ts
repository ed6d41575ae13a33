// French labels of the agenda.
import { addDays } from 'date-fns';

import type { AgendaWindow } from './agendaItems';

export const MONTH_NAMES = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
] as const;

export const WEEKDAY_SHORT = ['Dim', 'Lun', 'Mar', 'Mer', 'Jeu', 'Ven', 'Sam'] as const;
export const MONTH_SHORT_LOWER = [
  'jan',
  'fév',
  'mar',
  'avr',
  'mai',
  'juin',
  'juil',
  'aoû',
  'sep',
  'oct',
  'nov',
  'déc',
] as const;

const monthName = (date: Date) => MONTH_NAMES[date.getMonth()]!;
const monthShort = (date: Date) => monthName(date).slice(0, 3);

/** "15 - 21 Décembre 2026", or "29 Déc - 4 Jan 2027" across months. */
export function agendaRangeText(window: AgendaWindow): string {
  const first = window.start;
  const last = addDays(window.end, -1);
  const sameMonth =
    first.getMonth() === last.getMonth() && first.getFullYear() === last.getFullYear();
  if (sameMonth)
    return `${first.getDate()} - ${last.getDate()} ${monthName(last)} ${last.getFullYear()}`;
  return `${first.getDate()} ${monthShort(first)} - ${last.getDate()} ${monthShort(last)} ${last.getFullYear()}`;
}

export const twoDigits = (n: number) => String(n).padStart(2, '0');

export const timeText = (date: Date) =>
  `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;

export const inscritsText = (count: number) => `${count} ${count === 1 ? 'inscrit' : 'inscrits'}`;

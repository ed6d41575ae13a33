// ISO 8601 week identifiers ("2025-W07") as every manager view names its weeks.

const WEEK_ID = /^(\d{4})-W(\d{2})$/;
const DAY_MS = 86_400_000;

function isoWeekOfUtcDate(date: Date): { year: number; week: number } {
  const day = new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate()));
  const weekday = day.getUTCDay() || 7; // 1 Monday … 7 Sunday
  day.setUTCDate(day.getUTCDate() + 4 - weekday); // the Thursday of its week
  const year = day.getUTCFullYear();
  const week = Math.ceil(((day.getTime() - Date.UTC(year, 0, 1)) / DAY_MS + 1) / 7);
  return { year, week };
}

const format = (year: number, week: number) => `${year}-W${String(week).padStart(2, '0')}`;

/** The ISO week of today's local calendar date. */
export function getCurrentWeekId(now: Date = new Date()): string {
  const { year, week } = isoWeekOfUtcDate(
    new Date(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate())),
  );
  return format(year, week);
}

/** The week before; for week 1, the last week of the year before (52 or 53). */
export function getPreviousWeekId(weekId: string): string {
  const match = WEEK_ID.exec(weekId);
  if (!match) return weekId;
  const year = Number(match[1]);
  const week = Number(match[2]);
  if (week > 1) return format(year, week - 1);
  return format(year - 1, isoWeekOfUtcDate(new Date(Date.UTC(year - 1, 11, 28))).week);
}

/** "Semaine 7, 2025"; anything else comes back unchanged. */
export function formatWeekLabel(weekId: string): string {
  const match = WEEK_ID.exec(weekId);
  if (!match) return weekId;
  return `Semaine ${Number(match[2])}, ${match[1]}`;
}

/** Monday and Sunday of the week (UTC dates), or null for a text that is not a week id. */
export function getWeekDateRange(weekId: string): { start: Date; end: Date } | null {
  const match = WEEK_ID.exec(weekId);
  if (!match) return null;
  const year = Number(match[1]);
  const week = Number(match[2]);
  const jan4 = new Date(Date.UTC(year, 0, 4));
  const mondayOfWeek1 = jan4.getTime() - ((jan4.getUTCDay() || 7) - 1) * DAY_MS;
  const start = new Date(mondayOfWeek1 + (week - 1) * 7 * DAY_MS);
  return { start, end: new Date(start.getTime() + 6 * DAY_MS) };
}

/** "3 mars — 9 mars" */
export function formatWeekRange(range: { start: Date; end: Date } | null): string {
  if (!range) return '';
  const day = (date: Date) =>
    date.toLocaleDateString('fr-FR', { day: 'numeric', month: 'short', timeZone: 'UTC' });
  return `${day(range.start)} — ${day(range.end)}`;
}

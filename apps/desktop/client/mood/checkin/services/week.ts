// Week identity: the ISO 8601 week of the member's local calendar date, weeks starting on Monday.

export interface WeekInfo {
  /** "2025-W07": four-digit week-based year, "-W", two-digit week number. */
  weekKey: string;
  /** ISO week-based year (may differ from the calendar year around New Year). */
  year: number;
  /** ISO week number, 1–53. */
  week: number;
  /** 00:00:00.000 UTC on the Monday of the week (found from the local date). */
  weekStart: Date;
  /** 23:59:59.999 UTC on the Sunday, six days after `weekStart`. */
  weekEnd: Date;
}

const DAY_MS = 86_400_000;

/** The week of the local calendar date of `instant` (default now). */
export function getWeekInfo(instant: Date = new Date()): WeekInfo {
  // The local date, re-expressed at midnight UTC so that day arithmetic ignores time zones and
  // daylight-saving jumps.
  const date = Date.UTC(instant.getFullYear(), instant.getMonth(), instant.getDate());
  const isoWeekday = new Date(date).getUTCDay() || 7; // Monday = 1 … Sunday = 7
  const thursday = new Date(date + (4 - isoWeekday) * DAY_MS);
  const year = thursday.getUTCFullYear();
  const daysSinceNewYear = (thursday.getTime() - Date.UTC(year, 0, 1)) / DAY_MS;
  const week = Math.ceil((daysSinceNewYear + 1) / 7);
  const weekStart = new Date(date - (isoWeekday - 1) * DAY_MS);
  return {
    weekKey: `${String(year).padStart(4, '0')}-W${String(week).padStart(2, '0')}`,
    year,
    week,
    weekStart,
    weekEnd: new Date(weekStart.getTime() + 7 * DAY_MS - 1),
  };
}

const WEEK_KEY = /^(\d{4})-W(\d{2})$/;

/** "2025-W03" → "Semaine 3, 2025"; any other text is returned unchanged. */
export function formatWeekKey(weekKey: string): string {
  const match = WEEK_KEY.exec(weekKey);
  if (!match) return weekKey;
  return `Semaine ${Number(match[2])}, ${match[1]}`;
}

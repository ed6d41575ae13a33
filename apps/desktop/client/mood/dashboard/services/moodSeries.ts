// The weekly points of the dashboard's mood view, computed from the member's check-ins.
import type { Checkin } from '../../checkin/services/checkinModel';
import type { CategoryKey } from '../../checkin/services/categories';

export interface WeeklyPoint {
  /** The week's Monday, "YYYY-MM-DD" (UTC). */
  weekStart: string;
  avg: number | null;
  /** "working", "on_leave" or "sick"; global series only. */
  status?: string;
}

export interface GlobalSeries {
  points: WeeklyPoint[];
  currentWeekAvg: number | null;
  previousWeekAvg: number | null;
  delta: number | null;
}

const round2 = (value: number) => Math.round(value * 100) / 100;
const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);
const pad = (n: number) => String(n).padStart(2, '0');

/** The Monday of a date's ISO week, computed in UTC, as "YYYY-MM-DD". */
export function mondayKey(date: Date): string {
  const day = (date.getUTCDay() + 6) % 7;
  const monday = new Date(
    Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate() - day),
  );
  return `${monday.getUTCFullYear()}-${pad(monday.getUTCMonth() + 1)}-${pad(monday.getUTCDate())}`;
}

/** "YYYY-MM-DD" of a date's UTC calendar day. */
const dayKey = (date: Date) =>
  `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;

const isAway = (status: string | undefined) => status === 'on_leave' || status === 'sick';

/**
 * One point per week, oldest first: the mean of the week's working scores (clamped to 0–5, two
 * decimals); a leave or sick week without a score takes the nearest earlier value, or 2.5.
 */
export function globalWeeklySeries(checkins: readonly Checkin[]): GlobalSeries {
  const weeks = new Map<string, { status: string; scores: number[] }>();
  for (const checkin of checkins) {
    const key = mondayKey(checkin.weekStart);
    let week = weeks.get(key);
    if (!week) {
      week = { status: checkin.status, scores: [] };
      weeks.set(key, week);
    }
    if (checkin.status === 'working' && checkin.score !== undefined) {
      week.scores.push(clamp(checkin.score, 0, 5));
    }
  }
  const points: WeeklyPoint[] = [...weeks.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([weekStart, { status, scores }]) => ({
      weekStart,
      status,
      avg: scores.length ? round2(scores.reduce((sum, s) => sum + s, 0) / scores.length) : null,
    }));
  let lastValue: number | null = null;
  for (const point of points) {
    if (point.avg === null && isAway(point.status)) point.avg = lastValue ?? 2.5;
    if (point.avg !== null) lastValue = point.avg;
  }
  const values = points.filter((p) => p.avg !== null).map((p) => p.avg!);
  const currentWeekAvg = values.at(-1) ?? null;
  const previousWeekAvg = values.length >= 2 ? values.at(-2)! : null;
  const delta =
    currentWeekAvg !== null && previousWeekAvg !== null
      ? round2(currentWeekAvg - previousWeekAvg)
      : null;
  return { points, currentWeekAvg, previousWeekAvg, delta };
}

/** One point per week of a dimension's answers (plain mean), oldest first. */
export function dimensionWeeklySeries(
  checkins: readonly Checkin[],
  dimension: CategoryKey,
): WeeklyPoint[] {
  const weeks = new Map<string, number[]>();
  for (const checkin of checkins) {
    const value = checkin.answers?.[dimension];
    if (checkin.status !== 'working' || value === undefined) continue;
    const key = dayKey(checkin.weekStart);
    weeks.set(key, [...(weeks.get(key) ?? []), value]);
  }
  return [...weeks.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([weekStart, values]) => ({
      weekStart,
      avg: values.reduce((sum, v) => sum + v, 0) / values.length,
    }));
}

/** A value as is when whole, else with one decimal. */
export const formatMoodValue = (value: number) =>
  Number.isInteger(value) ? String(value) : value.toFixed(1);

export interface DeltaChip {
  text: string;
  tone: 'up' | 'down' | 'stable';
}

/** The chip under the ring: "↗ +0.5 vs sem. dernière", "↘ -0.3 …" or "= stable …". */
export function deltaChip(delta: number | null): DeltaChip {
  if (delta === null || delta === 0) return { text: '= stable vs sem. dernière', tone: 'stable' };
  if (delta > 0) return { text: `↗ +${delta.toFixed(1)} vs sem. dernière`, tone: 'up' };
  return { text: `↘ ${delta.toFixed(1)} vs sem. dernière`, tone: 'down' };
}

/** The bar colour of a dimension answer in the tiles' small charts. */
export function barColour(value: number | undefined): string {
  if (value === undefined) return 'rgba(148,163,184,0.25)';
  if (value >= 4) return '#34d399';
  if (value >= 3) return '#fbbf24';
  if (value >= 2) return '#fb923c';
  return '#f87171';
}

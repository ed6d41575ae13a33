// Geometry of the mood chart: an 800 × 220 drawing, values 1 (bottom) to 5 (top).
import type { WeeklyPoint } from './moodSeries';

export const CHART_WIDTH = 800;
export const CHART_HEIGHT = 220;
export const LEFT = 30;
export const RIGHT = 784;
export const BOTTOM = 192;
const TOP = 28;

export interface PlacedPoint extends WeeklyPoint {
  avg: number;
  x: number;
  y: number;
}

export const valueY = (value: number) => BOTTOM - ((value - 1) / 4) * (BOTTOM - TOP);

/** The points that have a value, placed on the drawing; fewer than two make no chart. */
export function placePoints(points: readonly WeeklyPoint[]): PlacedPoint[] {
  const kept = points.filter((p): p is WeeklyPoint & { avg: number } => p.avg !== null);
  const n = kept.length;
  return kept.map((point, i) => ({
    ...point,
    x: n > 1 ? LEFT + (i / (n - 1)) * (RIGHT - LEFT) : LEFT,
    y: valueY(point.avg),
  }));
}

/** A smooth curve: cubic segments whose control points sit at the middle x. */
export function curvePath(points: readonly PlacedPoint[]): string {
  if (points.length === 0) return '';
  let path = `M ${points[0]!.x} ${points[0]!.y}`;
  for (let i = 1; i < points.length; i++) {
    const from = points[i - 1]!;
    const to = points[i]!;
    const middle = (from.x + to.x) / 2;
    path += ` C ${middle} ${from.y} ${middle} ${to.y} ${to.x} ${to.y}`;
  }
  return path;
}

/** The indices that carry a date label: every step-th point and always the last. */
export function labelledIndices(n: number): number[] {
  if (n === 0) return [];
  const k = Math.min(6, n);
  const step = Math.max(1, Math.floor((n - 1) / Math.max(1, k - 1)));
  const indices = new Set<number>();
  for (let i = 0; i < n; i += step) indices.add(i);
  indices.add(n - 1);
  return [...indices].sort((a, b) => a - b);
}

const SHORT_MONTHS = [
  'jan',
  'fev',
  'mar',
  'avr',
  'mai',
  'juin',
  'juil',
  'aout',
  'sep',
  'oct',
  'nov',
  'dec',
];

/** "3 fev" for the Monday "YYYY-MM-DD", taken at local midnight. */
export function dateLabel(weekStart: string): string {
  const [year, month, day] = weekStart.split('-').map(Number);
  const date = new Date(year!, month! - 1, day!);
  return `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]}`;
}

// The analytics document's histories, prepared for the trends charts.
import type { AnalyticsDocument, HistoryEntry } from '../../stats/services/types';
import { getWeekDateRange } from '../../stats/services/weekIds';

export interface SeriesPoint {
  id: string;
  value: number;
  label: string;
}

export interface PreparedAnalytics {
  weekly: {
    pulse: SeriesPoint[];
    mood: SeriesPoint[];
    participation: SeriesPoint[];
    events: SeriesPoint[];
    games: SeriesPoint[];
  };
  monthly: {
    pulse: SeriesPoint[];
    mood: SeriesPoint[];
    participation: SeriesPoint[];
    events: SeriesPoint[];
    games: SeriesPoint[];
  };
  serviceParticipation: {
    serviceId: string;
    serviceName: string;
    rate: number;
    respondents: number;
    eligibleUsers: number;
  }[];
}

const MONTHS = ['jan', 'fév', 'mar', 'avr', 'mai', 'jun', 'jul', 'aoû', 'sep', 'oct', 'nov', 'déc'];
const WEEK_ID = /^\d{4}-W\d{2}$/;

/** The Monday of an ISO week, in local time. */
export function mondayOf(weekId: string): Date | null {
  const range = getWeekDateRange(weekId);
  if (!range) return null;
  return new Date(
    range.start.getUTCFullYear(),
    range.start.getUTCMonth(),
    range.start.getUTCDate(),
  );
}

export function pointLabel(id: string): string {
  if (!id) return '--';
  const monday = WEEK_ID.test(id) ? mondayOf(id) : null;
  if (!monday) return id;
  return `${monday.getDate()} ${MONTHS[monday.getMonth()]}`;
}

const toPoints = (entries: HistoryEntry[] | undefined): SeriesPoint[] =>
  (entries ?? []).map((entry) => {
    const id = entry.weekId ?? entry.monthId ?? '';
    return { id, value: entry.value ?? 0, label: pointLabel(id) };
  });

const fromFirstPositive = (points: SeriesPoint[]) => {
  const first = points.findIndex((p) => p.value > 0);
  return first < 0 ? [] : points.slice(first);
};

function monthly(points: SeriesPoint[], combine: 'mean' | 'sum'): SeriesPoint[] {
  const groups = new Map<string, { date: Date; values: number[] }>();
  for (const point of points) {
    const monday = WEEK_ID.test(point.id) ? mondayOf(point.id) : null;
    if (!monday) continue;
    const key = `${monday.getFullYear()}-${monday.getMonth()}`;
    const group = groups.get(key) ?? { date: monday, values: [] };
    group.values.push(point.value);
    groups.set(key, group);
  }
  return [...groups.entries()].map(([key, { date, values }]) => {
    let value: number;
    if (combine === 'sum') value = values.reduce((a, b) => a + b, 0);
    else {
      const positive = values.filter((v) => v > 0);
      value = positive.length
        ? Math.round((positive.reduce((a, b) => a + b, 0) / positive.length) * 10) / 10
        : 0;
    }
    const short = MONTHS[date.getMonth()]!;
    return { id: key, value, label: short.charAt(0).toUpperCase() + short.slice(1) };
  });
}

export function prepareAnalytics(
  doc: AnalyticsDocument & { serviceParticipation?: PreparedAnalytics['serviceParticipation'] },
): PreparedAnalytics {
  const participation = toPoints(doc.checkinHistory);
  const start = participation.findIndex((p) => p.value > 0);
  const cut = (points: SeriesPoint[]) => (start < 0 ? points : points.slice(start));
  const weekly = {
    pulse: cut(toPoints(doc.pulseHistory)),
    mood: cut(toPoints(doc.moodHistory)),
    participation: cut(participation),
    events: fromFirstPositive(toPoints(doc.eventsHistory)),
    games: fromFirstPositive(toPoints(doc.gamesHistory)),
  };
  return {
    weekly,
    monthly: {
      pulse: monthly(weekly.pulse, 'mean'),
      mood: monthly(weekly.mood, 'mean'),
      participation: monthly(weekly.participation, 'mean'),
      events: monthly(weekly.events, 'sum'),
      games: monthly(weekly.games, 'sum'),
    },
    serviceParticipation: (doc.serviceParticipation ?? []).map((s) => ({
      serviceId: s.serviceId,
      serviceName: s.serviceName,
      rate: s.rate ?? 0,
      respondents: s.respondents ?? 0,
      eligibleUsers: s.eligibleUsers ?? 0,
    })),
  };
}

/** What a chart draws: the weekly series without its last (running) entry, else the months. */
export function chartPoints(weekly: SeriesPoint[], months: SeriesPoint[]): SeriesPoint[] | null {
  if (weekly.length >= 2) return weekly.slice(0, -1);
  if (months.length >= 1) return months;
  return null;
}

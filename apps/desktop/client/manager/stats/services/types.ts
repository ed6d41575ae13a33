// The statistics documents as the backend writes them (an anonymised one carries only the flags).

export interface InsightRecord {
  type: string;
  severity: 'critical' | 'warning' | 'info' | 'success';
  title?: string;
  description?: string;
  value?: number;
  delta?: number;
  period?: 'week' | '4weeks' | 'historical';
  weeksAffected?: number;
  suggestedActions?: string[];
}

export interface CategoryFigure {
  average: number;
  trend: number;
}

export interface WeeklyStatsDocument {
  weekId?: string;
  pulseScore?: number;
  pulseDelta?: number;
  pulseLabel?: string;
  isAnonymized?: boolean;
  anonymityThreshold?: number;
  memberCount?: number;
  hasNoData?: boolean;
  mood?: { global?: number; globalTrend?: number; categories?: Record<string, CategoryFigure> };
  checkin?: {
    rate?: number;
    rateTrend?: number;
    respondentCount?: number;
    absences?: { total?: number; onLeave?: number; sick?: number };
  };
  events?: { count?: number; totalParticipants?: number };
  games?: { count?: number; totalParticipants?: number };
  challenges?: { count?: number; uniquePlayers?: number };
  insights?: InsightRecord[];
}

export interface PulseDocument {
  pulseScore?: number;
  pulseDelta?: number;
  mood?: { global?: number; trend?: number };
  checkin?: { rate?: number; trend?: number };
  memberCount?: number;
  isAnonymized?: boolean;
  hasNoData?: boolean;
  kpis?: Record<string, number | null>;
  kpisWindow?: { startWeek: string; endWeek: string };
}

export interface HistoryEntry {
  weekId?: string;
  monthId?: string;
  value: number;
}

export interface AnalyticsDocument {
  serviceId?: string;
  pulseHistory?: HistoryEntry[];
  moodHistory?: HistoryEntry[];
  checkinHistory?: HistoryEntry[];
  eventsHistory?: HistoryEntry[];
  gamesHistory?: HistoryEntry[];
}

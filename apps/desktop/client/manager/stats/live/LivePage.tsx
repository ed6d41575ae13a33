import {
  AlertCircle,
  AlertTriangle,
  CalendarDays,
  CheckCircle2,
  HeartPulse,
  Lock,
  Palmtree,
  TrendingDown,
  TrendingUp,
} from 'lucide-react';

import { ProgressRing, useOrg } from '../../../core';
import { useManagerWeeklyStats } from '../hooks/useManagerWeeklyStats';
import { KpiInfoButton } from '../kpi/KpiInfoButton';
import {
  CATEGORY_KEYS,
  CATEGORY_LABELS,
  colors,
  KPI_THRESHOLDS,
  managerCategory,
  pulseRingColor,
} from '../kpi/kpiLibrary';
import { useManagerScope } from '../scope/ManagerScopeProvider';
import type { WeeklyStatsDocument } from '../services/types';
import { Card, DeltaChip, plural, TeamDetailsLink, ThresholdVerdict } from './livePieces';

const RING_RADIUS = 52;
const RING_STROKE = 7;

function PulseRing({ score }: { score: number | undefined }) {
  return (
    <ProgressRing
      size={(RING_RADIUS + RING_STROKE) * 2}
      radius={RING_RADIUS}
      stroke={RING_STROKE}
      fraction={(score ?? 0) / 100}
      color={pulseRingColor}
    >
      <span className="text-3xl font-bold text-foreground" data-testid="live-pulse-score">
        {score === undefined ? '--' : Math.round(score)}
      </span>
      <span className="text-xs text-muted-foreground">/100</span>
    </ProgressRing>
  );
}

interface IndicatorProps {
  title: string;
  /** The formatted value, or null when the document has none. */
  value: string | null;
  raw: number | undefined;
  trend: number;
  suffix: string;
  threshold: { value: number; unit: string };
  kpi: 'mood' | 'participation';
}

function Indicator({ title, value, raw, trend, suffix, threshold, kpi }: IndicatorProps) {
  return (
    <Card className="space-y-2">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold text-muted-foreground">{title}</h2>
        <KpiInfoButton keys={[kpi]} />
      </div>
      <p className="text-3xl font-bold text-foreground" data-testid={`${kpi}-value`}>
        {value ?? '--'}
      </p>
      {trend ? (
        <DeltaChip delta={trend} suffix={suffix} />
      ) : (
        <p className="text-xs text-muted-foreground">vs sem. dernière</p>
      )}
      {raw !== undefined && (
        <ThresholdVerdict above={raw >= threshold.value}>
          Seuil : {threshold.value}
          {threshold.unit}
        </ThresholdVerdict>
      )}
      <TeamDetailsLink metric={kpi} />
    </Card>
  );
}

function Absences({ stats }: { stats: WeeklyStatsDocument }) {
  const absences = stats.checkin?.absences;
  const total = absences?.total ?? 0;
  if (total <= 0) return null;
  const threshold = stats.anonymityThreshold ?? 5;
  if (total < threshold) {
    return (
      <p className="text-sm text-muted-foreground">
        {total} {plural(total, 'absent', 'absents')}
      </p>
    );
  }
  const onLeave = absences?.onLeave ?? 0;
  const sick = absences?.sick ?? 0;
  return (
    <div className="flex gap-4 text-sm">
      {onLeave > 0 && (
        <span className="flex items-center gap-1 text-amber-700 dark:text-amber-400">
          <Palmtree className="size-4" aria-hidden="true" />
          {onLeave} en congé
        </span>
      )}
      {sick > 0 && (
        <span className="flex items-center gap-1 text-red-700 dark:text-red-400">
          <HeartPulse className="size-4" aria-hidden="true" />
          {sick} en arrêt
        </span>
      )}
    </div>
  );
}

function Dimensions({ stats }: { stats: WeeklyStatsDocument }) {
  const categories = stats.mood?.categories;
  if (!categories) return null;
  return (
    <Card className="space-y-3">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold text-foreground">Mood par dimension</h2>
        <KpiInfoButton keys={['mood']} />
      </div>
      <ul className="space-y-3">
        {CATEGORY_KEYS.map((key) => {
          const figure = categories[key];
          if (!figure) return null;
          const low = figure.average < KPI_THRESHOLDS.moodDimension.value;
          const width = Math.min(100, Math.max(0, (figure.average / 5) * 100));
          const tone = low ? 'text-red-700 dark:text-red-400' : 'text-foreground';
          return (
            <li key={key} className="space-y-1">
              <div className={`flex items-center justify-between text-sm ${tone}`}>
                <span>{CATEGORY_LABELS[key]}</span>
                <span className="flex items-center gap-1 font-semibold">
                  {figure.average.toFixed(1)}/5
                  {figure.trend > 0 && (
                    <TrendingUp className="size-3.5 text-green-600" aria-label="En hausse" />
                  )}
                  {figure.trend < 0 && (
                    <TrendingDown className="size-3.5 text-red-600" aria-label="En baisse" />
                  )}
                </span>
              </div>
              <div className="relative h-2 rounded-full bg-surface">
                <div
                  className="h-2 rounded-full"
                  style={{
                    width: `${width}%`,
                    backgroundColor: low ? colors.semantic.danger : managerCategory[key],
                  }}
                />
                <span className="absolute inset-y-0 left-1/2 w-px bg-muted-foreground/50" />
              </div>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}

function Activity({ stats }: { stats: WeeklyStatsDocument }) {
  const events = stats.events?.count ?? 0;
  const eventPeople = stats.events?.totalParticipants ?? 0;
  const games = stats.games?.count ?? 0;
  const gamePeople = stats.games?.totalParticipants ?? 0;
  const challenges = stats.challenges?.count ?? 0;
  const challengePeople = stats.challenges?.uniquePlayers ?? 0;
  const lines = [
    events > 0 &&
      `${events} ${plural(events, 'événement', 'événements')} (${eventPeople} ${plural(eventPeople, 'participant', 'participants')})`,
    games > 0 &&
      `${games} ${plural(games, 'jeu', 'jeux')} (${gamePeople} ${plural(gamePeople, 'joueur', 'joueurs')})`,
    challenges > 0 &&
      `${challenges} ${plural(challenges, 'défi', 'défis')} (${challengePeople} ${plural(challengePeople, 'participant', 'participants')})`,
  ].filter(Boolean) as string[];
  return (
    <Card className="space-y-2">
      <div className="flex items-center justify-between">
        <h2 className="font-semibold text-foreground">Activité cette semaine</h2>
        <KpiInfoButton keys={['activity']} />
      </div>
      {lines.length === 0 ? (
        <p className="text-sm text-muted-foreground">Aucune activité cette semaine</p>
      ) : (
        <ul className="space-y-1 text-sm text-foreground">
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function Insights({ stats }: { stats: WeeklyStatsDocument }) {
  const insights = stats.insights;
  if (!insights || insights.length === 0) return null;
  const attention = insights.filter((i) => i.severity === 'critical' || i.severity === 'warning');
  const positive = insights.filter((i) => i.severity !== 'critical' && i.severity !== 'warning');
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <Card className="space-y-2">
        <h2 className="font-semibold text-foreground">Points d&apos;attention</h2>
        {attention.length === 0 ? (
          <p className="text-sm text-muted-foreground">Tout va bien !</p>
        ) : (
          <ul className="space-y-2">
            {attention.map((insight, index) => {
              const color =
                insight.severity === 'critical' ? colors.semantic.danger : colors.semantic.warning;
              return (
                <li
                  key={`${insight.type}-${index}`}
                  className="flex gap-2 border-l-4 pl-3"
                  style={{ borderColor: color }}
                >
                  <AlertTriangle
                    className="mt-0.5 size-4 shrink-0"
                    style={{ color }}
                    aria-hidden="true"
                  />
                  <div>
                    <p className="text-sm font-semibold text-foreground">
                      {insight.title || insight.type}
                    </p>
                    <p className="text-xs text-muted-foreground">{insight.description}</p>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
      <Card className="space-y-2">
        <h2 className="font-semibold text-foreground">Points positifs</h2>
        {positive.length === 0 ? (
          <p className="text-sm text-muted-foreground">Aucun signal</p>
        ) : (
          <ul className="space-y-2">
            {positive.map((insight, index) => (
              <li key={`${insight.type}-${index}`} className="flex gap-2">
                <CheckCircle2
                  className="mt-0.5 size-4 shrink-0 text-green-600"
                  aria-hidden="true"
                />
                <div>
                  <p className="text-sm font-semibold text-foreground">
                    {insight.title || insight.type}
                  </p>
                  <p className="text-xs text-muted-foreground">{insight.description}</p>
                </div>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}

/** `/manager/live`: the displayed week of the current scope, live. */
export function LivePage() {
  const { scope } = useManagerScope();
  const { getServiceById } = useOrg();
  const { stats, displayedWeekLabel, displayedWeekRange, isLoading, error } =
    useManagerWeeklyStats(scope);
  const scopeName = scope ? (getServiceById(scope)?.name ?? 'Service') : 'Global';
  const threshold = stats?.anonymityThreshold ?? 5;

  let body;
  if (isLoading) {
    body = (
      <div className="grid gap-4 md:grid-cols-3" aria-busy="true" aria-label="Chargement">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-48 animate-pulse rounded-2xl bg-surface" />
        ))}
      </div>
    );
  } else if (error) {
    body = (
      <Card className="flex items-center gap-2 text-foreground">
        <AlertCircle className="size-5 text-red-600" aria-hidden="true" />
        Erreur de chargement
      </Card>
    );
  } else if (stats?.isAnonymized) {
    body = (
      <Card className="flex flex-col items-center gap-2 py-10 text-center">
        <Lock className="size-8 text-amber-600" aria-hidden="true" />
        <p className="font-semibold text-foreground">Données anonymisées</p>
        <p className="text-sm text-muted-foreground">Minimum {threshold} répondants requis</p>
      </Card>
    );
  } else {
    const score = stats?.pulseScore;
    const delta = stats?.pulseDelta ?? 0;
    const mood = stats?.mood?.global;
    const rate = stats?.checkin?.rate;
    body = (
      <div className="space-y-4">
        <div className="grid gap-4 lg:grid-cols-3">
          <Card className="flex flex-col items-center gap-2 text-center">
            <div className="flex w-full items-center justify-between">
              <h2 className="text-sm font-semibold text-muted-foreground">Pulse Score</h2>
              <KpiInfoButton keys={['pulse']} />
            </div>
            <p className="text-xs text-muted-foreground">{scopeName}</p>
            <PulseRing score={score} />
            {stats?.pulseLabel && (
              <p className="font-semibold text-foreground">{stats.pulseLabel}</p>
            )}
            {delta !== 0 && <DeltaChip delta={delta} suffix=" pt vs sem. dernière" />}
            {score !== undefined && (
              <ThresholdVerdict above={score >= KPI_THRESHOLDS.pulse.value}>
                {score >= KPI_THRESHOLDS.pulse.value
                  ? 'Au-dessus du seuil médian (50)'
                  : 'En dessous du seuil médian (50)'}
              </ThresholdVerdict>
            )}
            <TeamDetailsLink metric="pulse" />
          </Card>
          <Indicator
            title="Mood moyen"
            value={mood === undefined ? null : `${mood.toFixed(1)}/5`}
            raw={mood}
            trend={stats?.mood?.globalTrend ?? 0}
            suffix="/5"
            threshold={KPI_THRESHOLDS.mood}
            kpi="mood"
          />
          <Indicator
            title="Participation"
            value={rate === undefined ? null : `${rate}%`}
            raw={rate}
            trend={stats?.checkin?.rateTrend ?? 0}
            suffix="%"
            threshold={KPI_THRESHOLDS.participation}
            kpi="participation"
          />
        </div>
        {stats && <Absences stats={stats} />}
        {stats && <Dimensions stats={stats} />}
        {stats && <Activity stats={stats} />}
        {stats && <Insights stats={stats} />}
      </div>
    );
  }

  return (
    <div className="space-y-5">
      <header className="space-y-2">
        <h1 className="text-2xl font-bold text-foreground">Live Hebdo — {scopeName}</h1>
        <p
          className="inline-flex items-center gap-2 rounded-xl px-3 py-1.5 text-sm font-medium text-foreground"
          style={{ backgroundColor: colors.brand.primaryBg }}
        >
          <CalendarDays className="size-4 text-primary" aria-hidden="true" />
          {displayedWeekLabel} · {displayedWeekRange}
        </p>
      </header>
      {body}
    </div>
  );
}

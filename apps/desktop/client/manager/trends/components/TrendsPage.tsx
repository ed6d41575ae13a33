import {
  Folder,
  Heart,
  HeartPulse,
  Lock,
  Palmtree,
  Shield,
  Target,
  TrendingUp,
  Users,
} from 'lucide-react';

import { ProgressRing, useLive, useOrg, useRequiredAuth } from '../../../core';
import { LineChartBox } from '../../charts/LineChartBox';
import { useManagerWeeklyStats } from '../../stats/hooks/useManagerWeeklyStats';
import { KpiInfoButton } from '../../stats/kpi/KpiInfoButton';
import { colors, KPI_THRESHOLDS, type KpiKey } from '../../stats/kpi/kpiLibrary';
import { Card } from '../../stats/live/livePieces';
import { useManagerScope } from '../../stats/scope/ManagerScopeProvider';
import {
  subscribeToManagerPulse,
  subscribeToWeeklyAnalytics,
} from '../../stats/services/managerStats';
import type { AnalyticsDocument, PulseDocument } from '../../stats/services/types';
import { getCurrentWeekId, getPreviousWeekId } from '../../stats/services/weekIds';
import {
  chartPoints,
  pointLabel,
  prepareAnalytics,
  type SeriesPoint,
} from '../services/analyticsSeries';

const RING_RADIUS = 52;
const RING_STROKE = 7;

// Text shades of the same three tones, readable on the light and the dark page.
const toneText = (value: number) =>
  value >= 70
    ? 'text-green-700 dark:text-green-400'
    : value >= 40
      ? 'text-amber-700 dark:text-amber-400'
      : 'text-red-600 dark:text-red-400';

const tone = (value: number) =>
  value >= 70
    ? colors.semantic.success
    : value >= 40
      ? colors.semantic.warning
      : colors.semantic.danger;

function HealthRing({ score }: { score: number }) {
  return (
    <ProgressRing
      size={(RING_RADIUS + RING_STROKE) * 2}
      radius={RING_RADIUS}
      stroke={RING_STROKE}
      fraction={score / 100}
      color={tone(score)}
    >
      <span className="text-3xl font-bold text-foreground" data-testid="health-score">
        {Math.round(score)}
      </span>
      <span className="text-xs text-muted-foreground">/100</span>
    </ProgressRing>
  );
}

function Bar({ label, value, color }: { label: string; value: number; color: string }) {
  return (
    <div className="space-y-1">
      <div className="flex justify-between text-xs">
        <span className="text-muted-foreground">{label}</span>
        <span className="font-semibold text-foreground">{Math.round(value)}</span>
      </div>
      <div className="h-2 rounded-full bg-surface">
        <div
          className="h-2 rounded-full"
          style={{ width: `${Math.min(100, Math.max(0, value))}%`, backgroundColor: color }}
        />
      </div>
    </div>
  );
}

type AdvancedKpi = 'gpi' | 'engagement' | 'cohesion' | 'trend' | 'stability';

// The advanced indicators, row by row; cohesion is left out when the scope has none.
const ADVANCED_ROWS: { kpi: AdvancedKpi; title: string; caption: string; Icon: typeof Target }[][] =
  [
    [
      { kpi: 'gpi', title: 'GPI', caption: 'Performance globale', Icon: Target },
      { kpi: 'engagement', title: 'Engagement', caption: 'Check-ins + Jeux + Events', Icon: Heart },
      { kpi: 'cohesion', title: 'Cohésion', caption: 'Entre équipes', Icon: Users },
    ],
    [
      { kpi: 'trend', title: 'Tendance', caption: 'Évolution 4 sem.', Icon: TrendingUp },
      { kpi: 'stability', title: 'Stabilité', caption: 'Constance du mood', Icon: Shield },
    ],
  ];

function KpiCard({
  kpi,
  title,
  caption,
  Icon,
  value,
}: {
  kpi: KpiKey;
  title: string;
  caption: string;
  Icon: typeof Target;
  value: number;
}) {
  const header = (
    <div className="flex items-start justify-between gap-2">
      <div className="flex items-center gap-2">
        <Icon className="size-5 text-indigo-500" aria-hidden="true" />
        <div>
          <p className="text-sm font-bold text-foreground">{title}</p>
          <p className="text-xs text-muted-foreground">{caption}</p>
        </div>
      </div>
      <KpiInfoButton keys={[kpi]} />
    </div>
  );
  if (kpi === 'trend') {
    const color =
      value > 0
        ? colors.semantic.success
        : value < 0
          ? colors.semantic.danger
          : colors.neutral.gray;
    return (
      <Card className="space-y-2">
        {header}
        <p className={`text-2xl font-bold ${color}`}>
          {value > 0 ? '+' : ''}
          {value.toFixed(1)}
        </p>
      </Card>
    );
  }
  const threshold = KPI_THRESHOLDS[kpi as keyof typeof KPI_THRESHOLDS];
  const above = threshold ? value >= threshold.value : true;
  return (
    <Card className="space-y-2">
      {header}
      <p className={`text-2xl font-bold ${toneText(value)}`}>{Math.round(value)}</p>
      <div className="relative h-2 rounded-full bg-surface">
        <div
          className="h-2 rounded-full"
          style={{ width: `${Math.min(100, Math.max(0, value))}%`, backgroundColor: tone(value) }}
        />
        {threshold && (
          <span
            className="absolute -top-1 h-4 w-0.5 bg-foreground/60"
            style={{ left: `${(threshold.value / threshold.max) * 100}%` }}
            title={`Seuil: ${threshold.value}`}
          />
        )}
      </div>
      {threshold && (
        <p
          className={`text-xs font-medium ${above ? 'text-green-700 dark:text-green-400' : 'text-amber-700 dark:text-amber-400'}`}
        >
          {above ? '✓' : '⚠'} Seuil : {threshold.value}
        </p>
      )}
    </Card>
  );
}

/** Two points from the pulse document when there is no history: last week and this one. */
function twoPoints(
  value: number | undefined,
  change: number | undefined,
  max: number,
): SeriesPoint[] | null {
  if (value === undefined) return null;
  const current = getPreviousWeekId(getCurrentWeekId());
  const previous = getPreviousWeekId(current);
  const before = Math.min(max, Math.max(0, value - (change ?? 0)));
  return [
    { id: previous, value: before, label: pointLabel(previous) },
    { id: current, value, label: pointLabel(current) },
  ];
}

function Evolution({
  title,
  points,
  color,
  domain,
  decimals,
  suffix,
}: {
  title: string;
  points: SeriesPoint[] | null;
  color: string;
  domain: [number, number];
  decimals: number;
  suffix: string;
}) {
  if (!points) return null;
  return (
    <Card className="space-y-2">
      <h3 className="text-sm font-bold text-foreground">{title}</h3>
      <LineChartBox
        label={`Évolution : ${title}`}
        data={points.map((p) => ({ label: p.label, value: p.value }))}
        series={[{ key: 'value', name: title, color }]}
        domain={domain}
        decimals={decimals}
        suffix={suffix}
        height={160}
      />
    </Card>
  );
}

/** The page `/manager/tendances`: four-week indicators and the last weeks' evolution. */
export function TrendsPage() {
  const { orgId } = useRequiredAuth();
  const { scope } = useManagerScope();
  const { getServiceById } = useOrg();
  const weekly = useManagerWeeklyStats(scope);
  const pulse = useLive<PulseDocument | null>(
    `pulse/${orgId}/${scope ?? 'global'}`,
    (onData, onError) => subscribeToManagerPulse(orgId, scope, onData, onError),
  );
  const analyticsDoc = useLive<AnalyticsDocument | null>(
    `analytics/${orgId}/${scope ?? 'global'}`,
    (onData, onError) =>
      subscribeToWeeklyAnalytics(orgId, scope, onData, (error) => {
        console.error('[useManagerWeeklyAnalytics] Error:', error);
        onError(error);
      }),
  );
  const scopeName = scope ? (getServiceById(scope)?.name ?? 'Service') : 'Global';
  const analytics = analyticsDoc.data ? prepareAnalytics(analyticsDoc.data) : null;
  const kpis = pulse.data?.kpis;
  const window = pulse.data?.kpisWindow;
  const loading = (weekly.isLoading || pulse.isLoading || analyticsDoc.isLoading) && !analytics;
  const absences = weekly.stats?.checkin?.absences;
  const num = (key: string) => (typeof kpis?.[key] === 'number' ? (kpis[key] as number) : 0);

  let body;
  if (loading) {
    body = (
      <div className="space-y-4" aria-busy="true" aria-label="Chargement">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-32 animate-pulse rounded-2xl bg-surface" />
        ))}
      </div>
    );
  } else if (weekly.stats?.isAnonymized) {
    body = (
      <Card className="text-center">
        <Lock className="mx-auto size-8 text-amber-500" aria-hidden="true" />
        <p className="mt-2 font-semibold text-foreground">Données anonymisées</p>
      </Card>
    );
  } else if (!kpis) {
    body = (
      <Card className="text-center">
        <p className="font-semibold text-foreground">Pas de données disponibles</p>
        <p className="text-sm text-muted-foreground">
          Les tendances apparaîtront après quelques semaines
        </p>
      </Card>
    );
  } else {
    const p = pulse.data!;
    body = (
      <>
        <Card className="space-y-4">
          <div className="flex items-center justify-between">
            <h2 className="text-base font-bold text-foreground">Health Score</h2>
            <KpiInfoButton keys={['healthScore']} />
          </div>
          <div className="flex flex-wrap items-center gap-8">
            <HealthRing score={num('healthScore')} />
            <div className="min-w-[220px] flex-1 space-y-3">
              <Bar label="Mood" value={num('moodNormalized')} color={colors.semantic.danger} />
              <Bar label="Stabilité" value={num('stability')} color={colors.brand.primary} />
              <Bar
                label="Participation"
                value={num('participation')}
                color={colors.semantic.success}
              />
            </div>
          </div>
        </Card>

        <section className="space-y-3">
          <div className="flex items-center gap-2">
            <h2 className="text-base font-bold text-foreground">Indicateurs avancés</h2>
            <KpiInfoButton keys={['gpi', 'engagement', 'cohesion', 'trend', 'stability']} />
          </div>
          {ADVANCED_ROWS.map((row) => (
            <div
              key={row.map((card) => card.kpi).join()}
              className={`grid gap-3 ${row.length === 3 ? 'md:grid-cols-3' : 'md:grid-cols-2'}`}
            >
              {row
                .filter((card) => card.kpi !== 'cohesion' || kpis.cohesion != null)
                .map((card) => (
                  <KpiCard key={card.kpi} {...card} value={num(card.kpi)} />
                ))}
            </div>
          ))}
        </section>

        <section className="space-y-3">
          <h2 className="text-base font-bold text-foreground">Évolution (8 semaines)</h2>
          <div className="grid gap-3 lg:grid-cols-3">
            <Evolution
              title="Pulse"
              color={colors.chart.pulse}
              domain={[0, 100]}
              decimals={0}
              suffix=""
              points={
                (analytics && chartPoints(analytics.weekly.pulse, analytics.monthly.pulse)) ??
                twoPoints(p.pulseScore, p.pulseDelta, 100)
              }
            />
            <Evolution
              title="Mood"
              color={colors.chart.mood}
              domain={[0, 5]}
              decimals={1}
              suffix="/5"
              points={
                (analytics && chartPoints(analytics.weekly.mood, analytics.monthly.mood)) ??
                twoPoints(p.mood?.global, p.mood?.trend, 5)
              }
            />
            <Evolution
              title="Participation"
              color={colors.chart.participation}
              domain={[0, 100]}
              decimals={0}
              suffix="%"
              points={
                (analytics &&
                  chartPoints(analytics.weekly.participation, analytics.monthly.participation)) ??
                twoPoints(p.checkin?.rate, p.checkin?.trend, 100)
              }
            />
          </div>
        </section>

        {(absences?.total ?? 0) > 0 && (
          <Card className="flex flex-wrap gap-4 text-sm">
            {(absences?.onLeave ?? 0) > 0 && (
              <span className="inline-flex items-center gap-1.5 text-amber-700 dark:text-amber-400">
                <Palmtree className="size-4" aria-hidden="true" /> {absences!.onLeave} en congé
              </span>
            )}
            {(absences?.sick ?? 0) > 0 && (
              <span className="inline-flex items-center gap-1.5 text-red-700 dark:text-red-400">
                <HeartPulse className="size-4" aria-hidden="true" /> {absences!.sick} en arrêt
              </span>
            )}
          </Card>
        )}

        {analytics && analytics.serviceParticipation.length > 0 && (
          <Card className="space-y-3">
            <h2 className="text-base font-bold text-foreground">Répartition par équipe</h2>
            {analytics.serviceParticipation.map((service) => (
              <div key={service.serviceId} className="space-y-1">
                <div className="flex items-center justify-between text-sm">
                  <span className="inline-flex items-center gap-1.5 text-foreground">
                    <Folder className="size-4 text-indigo-500" aria-hidden="true" />{' '}
                    {service.serviceName}
                  </span>
                  <span className="font-semibold text-foreground">{Math.round(service.rate)}%</span>
                </div>
                <div className="h-2 rounded-full bg-surface">
                  <div
                    className="h-2 rounded-full bg-green-500"
                    style={{ width: `${Math.min(100, service.rate)}%` }}
                  />
                </div>
                <p className="text-xs text-muted-foreground">
                  {service.respondents} / {service.eligibleUsers} participants
                </p>
              </div>
            ))}
          </Card>
        )}
      </>
    );
  }

  return (
    <div className="space-y-5">
      <header className="space-y-1">
        <div className="flex flex-wrap items-center gap-2">
          <TrendingUp className="size-6 text-indigo-500" aria-hidden="true" />
          <h1 className="text-2xl font-bold text-foreground">Tendances</h1>
          <span className="text-lg text-muted-foreground">— {scopeName}</span>
        </div>
        <p className="text-sm text-muted-foreground">
          Tendances sur 4 semaines glissantes
          {window?.startWeek && window?.endWeek ? ` · ${window.startWeek} → ${window.endWeek}` : ''}
        </p>
      </header>
      {body}
    </div>
  );
}

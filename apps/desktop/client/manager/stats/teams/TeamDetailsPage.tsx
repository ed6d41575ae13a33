import {
  Activity,
  AlertCircle,
  Folder,
  Heart,
  Lock,
  TrendingDown,
  TrendingUp,
  Users,
  type LucideIcon,
} from 'lucide-react';
import { Link, useSearchParams } from 'react-router-dom';

import { useOrg } from '../../../core';
import { useTeamPulseDetails } from '../hooks/useTeamPulseDetails';
import { colors } from '../kpi/kpiLibrary';
import { useManagerScope } from '../scope/ManagerScopeProvider';
import { metricOf, type TeamMetric, type TeamRow } from './teamRows';

const METRICS: Record<
  TeamMetric,
  { title: string; description: string; icon: LucideIcon; color: string }
> = {
  pulse: {
    title: 'Score Pulse',
    description: 'Santé globale de vos équipes',
    icon: Activity,
    color: colors.chart.pulse,
  },
  mood: {
    title: 'Mood moyen',
    description: 'Bien-être de vos équipes',
    icon: Heart,
    color: colors.chart.mood,
  },
  participation: {
    title: 'Participation',
    description: 'Taux de check-in de vos équipes',
    icon: Users,
    color: colors.chart.participation,
  },
};

function formatValue(metric: TeamMetric, value: number) {
  if (metric === 'pulse') return `${Math.round(value)}/100`;
  if (metric === 'mood') return `${value.toFixed(1)}/5`;
  return `${Math.round(value)}%`;
}

function RowFigure({ metric, row }: { metric: TeamMetric; row: TeamRow }) {
  if (row.isAnonymized) {
    return (
      <span className="flex items-center gap-1 font-semibold text-foreground">
        <Lock className="size-4 text-amber-600" aria-label="Anonymisé" />
        ***
      </span>
    );
  }
  if (row.hasNoData || row.value === null) {
    return <span className="font-semibold text-muted-foreground">--</span>;
  }
  const delta = row.delta ?? 0;
  return (
    <span className="flex items-center gap-2">
      <span className="font-semibold text-foreground">{formatValue(metric, row.value)}</span>
      {delta !== 0 && (
        <span
          className={`flex items-center gap-0.5 text-xs font-semibold ${delta > 0 ? 'text-green-700 dark:text-green-400' : 'text-red-700 dark:text-red-400'}`}
        >
          {delta > 0 ? (
            <TrendingUp className="size-3.5" aria-hidden="true" />
          ) : (
            <TrendingDown className="size-3.5" aria-hidden="true" />
          )}
          {delta > 0 ? '+' : ''}
          {metric === 'participation' ? `${Math.round(delta)}%` : delta.toFixed(1)}
        </span>
      )}
    </span>
  );
}

/** `/manager/team-details?metric=`: one indicator for every team of the scope. */
export function TeamDetailsPage() {
  const [params] = useSearchParams();
  const metric = metricOf(params.get('metric'));
  const { scope } = useManagerScope();
  const { getServiceById } = useOrg();
  const { data, isLoading, error } = useTeamPulseDetails(metric, scope);
  const info = METRICS[metric];
  const Icon = info.icon;
  const scopeName = scope ? (getServiceById(scope)?.name ?? 'Service') : 'Global';

  return (
    <div className="space-y-5">
      <Link
        to="/manager/live"
        className="text-sm font-semibold text-indigo-700 hover:underline dark:text-indigo-300"
      >
        ← Retour au Live
      </Link>
      <header
        className="flex items-center justify-between rounded-2xl p-5 text-white"
        style={{ background: `linear-gradient(135deg, ${info.color}, ${info.color}CC)` }}
      >
        <div className="flex items-center gap-3">
          <span className="flex size-11 items-center justify-center rounded-xl bg-black/20">
            <Icon className="size-6" aria-hidden="true" />
          </span>
          <div className="[text-shadow:0_1px_2px_rgba(0,0,0,0.45)]">
            <h1 className="text-xl font-bold">{info.title}</h1>
            <p className="text-sm">{info.description}</p>
            <p className="text-xs font-semibold">{scopeName}</p>
          </div>
        </div>
        <p className="text-sm font-semibold [text-shadow:0_1px_2px_rgba(0,0,0,0.45)]">
          {data.length} {data.length === 1 ? 'équipe' : 'équipes'}
        </p>
      </header>
      {isLoading && data.length === 0 ? (
        <div className="space-y-2" aria-busy="true" aria-label="Chargement">
          {[0, 1, 2, 3, 4].map((i) => (
            <div key={i} className="h-14 animate-pulse rounded-xl bg-surface" />
          ))}
        </div>
      ) : error ? (
        <p className="flex items-center gap-2 rounded-2xl border border-panel-border bg-card p-5 text-foreground">
          <AlertCircle className="size-5 text-red-600" aria-hidden="true" />
          Erreur de chargement
        </p>
      ) : data.length === 0 ? (
        <p className="rounded-2xl border border-panel-border bg-card p-5 text-muted-foreground">
          Aucune équipe dans ce périmètre
        </p>
      ) : (
        <ul className="divide-y divide-panel-border rounded-2xl border border-panel-border bg-card">
          {data.map((row) => (
            <li
              key={row.serviceId}
              data-testid="team-row"
              className="flex items-center justify-between px-4 py-3"
              style={{ paddingLeft: 16 + 20 * Math.min(row.level, 2) }}
            >
              <span className="flex min-w-0 items-center gap-2">
                <Folder className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="truncate font-medium text-foreground">{row.serviceName}</span>
                <span className="text-xs text-muted-foreground">{row.memberCount} collab.</span>
              </span>
              <RowFigure metric={metric} row={row} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

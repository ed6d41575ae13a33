import { CheckCircle2, Folder, Lightbulb, ThumbsUp } from 'lucide-react';

import { useOrg } from '../../../core';
import { useManagerWeeklyStats } from '../../stats/hooks/useManagerWeeklyStats';
import { KpiInfoButton } from '../../stats/kpi/KpiInfoButton';
import { Card } from '../../stats/live/livePieces';
import { useManagerScope } from '../../stats/scope/ManagerScopeProvider';
import { useManagerInsights } from '../hooks/useManagerInsights';
import {
  durationText,
  PERSISTENCE,
  persistenceOf,
  topActions,
  URGENCY,
  urgencyOf,
  type EnrichedInsight,
  type Urgency,
} from '../services/insightLogic';

const DIMENSION_TYPES = new Set(['mood_category_low', 'mood_decline']);

const urgency = (i: EnrichedInsight) => urgencyOf(i.severity, i.weeksAffected);

function Summary({ alerts }: { alerts: EnrichedInsight[] }) {
  const count = (u: Urgency) => alerts.filter((a) => urgency(a) === u).length;
  const figures = [
    {
      u: 'urgent' as const,
      n: count('urgent'),
      label: (n: number) => `Urgence${n > 1 ? 's' : ''}`,
      pulse: true,
    },
    { u: 'action' as const, n: count('action'), label: () => 'À traiter', pulse: false },
    { u: 'watch' as const, n: count('watch'), label: () => 'À surveiller', pulse: false },
  ].filter((f) => f.n > 0);
  return (
    <Card>
      {figures.length === 0 ? (
        <p className="flex items-center gap-2 font-semibold text-green-700 dark:text-green-400">
          <CheckCircle2 className="size-5" aria-hidden="true" /> Aucune alerte — Tout va bien !
        </p>
      ) : (
        <div
          className="flex flex-wrap items-center divide-x divide-panel-border"
          data-testid="insights-summary"
        >
          {figures.map((f) => (
            <p key={f.u} className="flex items-center gap-2 px-4 first:pl-0">
              <span
                className={`size-2.5 rounded-full ${f.pulse ? 'animate-pulse' : ''}`}
                style={{ backgroundColor: URGENCY[f.u].color }}
                aria-hidden="true"
              />
              <span className="text-2xl font-bold text-foreground">{f.n}</span>
              <span className="text-sm text-muted-foreground">{f.label(f.n)}</span>
            </p>
          ))}
        </div>
      )}
    </Card>
  );
}

function ServiceCard({ name, alerts }: { name: string; alerts: EnrichedInsight[] }) {
  const worst = alerts.map(urgency).sort((a, b) => URGENCY[a].rank - URGENCY[b].rank)[0] ?? 'info';
  const look = URGENCY[worst];
  const listed = alerts.filter((a) => !DIMENSION_TYPES.has(a.type));
  const dimensions = alerts.filter((a) => DIMENSION_TYPES.has(a.type));
  const n = alerts.length;
  return (
    <article className="overflow-hidden rounded-2xl border border-panel-border bg-card">
      <header className="flex items-center gap-3 p-4" style={{ backgroundColor: look.tint }}>
        <span
          className="flex size-9 items-center justify-center rounded-xl"
          style={{ backgroundColor: `${look.color}26` }}
        >
          <Folder className="size-5" style={{ color: look.color }} aria-hidden="true" />
        </span>
        <div className="min-w-0 flex-1">
          <h3 className="truncate font-bold text-foreground">{name}</h3>
          <p className="text-xs text-muted-foreground">
            {n} alerte{n > 1 ? 's' : ''} détectée{n > 1 ? 's' : ''}
          </p>
        </div>
        <span
          className="rounded-full px-2 py-0.5 text-xs font-bold text-white"
          style={{ backgroundColor: look.color }}
        >
          {look.label}
        </span>
      </header>
      <div className="space-y-3 p-4">
        {listed.map((alert, index) => {
          const persistence = PERSISTENCE[persistenceOf(alert.weeksAffected)];
          return (
            <div key={index} className="flex gap-2">
              <span
                className="mt-1.5 size-2 shrink-0 rounded-full"
                style={{ backgroundColor: URGENCY[urgency(alert)].color }}
                aria-hidden="true"
              />
              <div className="space-y-1">
                <p className="text-sm font-semibold text-foreground">{alert.title ?? alert.type}</p>
                <p className="text-xs text-muted-foreground">{alert.description}</p>
                <span
                  className="inline-block rounded-full px-2 py-0.5 text-xs font-semibold"
                  style={{ color: persistence.color, backgroundColor: persistence.tint }}
                >
                  {durationText(alert.weeksAffected)}
                </span>
              </div>
            </div>
          );
        })}
        {dimensions.length > 0 && (
          <div className="space-y-2">
            <p className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">
              Dimensions mood impactées
            </p>
            <div className="flex flex-wrap gap-1.5">
              {dimensions.map((alert, index) => {
                const critical = alert.severity === 'critical';
                const name = (alert.title ?? '')
                  .replace(' en baisse', '')
                  .replace(' sous tension', '');
                const delta = alert.delta ?? 0;
                return (
                  <span
                    key={index}
                    className={`rounded-full px-2 py-0.5 text-xs font-semibold ${critical ? 'bg-red-500/15 text-red-800 dark:text-red-300' : 'bg-amber-500/15 text-amber-800 dark:text-amber-300'}`}
                  >
                    {name}
                    {alert.value !== undefined && ` ${alert.value.toFixed(1)}/5`}
                    {delta !== 0 && ` (${delta > 0 ? '+' : ''}${delta.toFixed(1)})`}
                  </span>
                );
              })}
            </div>
          </div>
        )}
      </div>
    </article>
  );
}

function TimeReview({ alerts }: { alerts: EnrichedInsight[] }) {
  const recurring = alerts.filter((a) => persistenceOf(a.weeksAffected) === 'recurring');
  const chronic = alerts.filter((a) => persistenceOf(a.weeksAffected) === 'chronic');
  const line = (a: EnrichedInsight) =>
    `• ${a.title ?? a.type} (${a.serviceName}) — ${durationText(a.weeksAffected)}`;
  const persists = (n: number) => `${n} signal${n > 1 ? 'x persistent' : ' persiste'}`;
  let box;
  if (chronic.length > 0) {
    box = (
      <div className="space-y-1 rounded-xl border border-red-500/30 bg-red-500/10 p-4">
        <p className="font-semibold text-red-700 dark:text-red-300">
          Situation installée — intervention nécessaire
        </p>
        <p className="text-sm text-foreground">
          {persists(chronic.length)} depuis plus de 4 semaines. C'est devenu structurel.
        </p>
        {chronic.map((a, i) => (
          <p key={i} className="text-sm text-foreground">
            {line(a)}
          </p>
        ))}
      </div>
    );
  } else if (recurring.length > 0) {
    box = (
      <div className="space-y-1 rounded-xl border border-amber-500/30 bg-amber-500/10 p-4">
        <p className="font-semibold text-amber-700 dark:text-amber-300">
          Tendances confirmées — action recommandée
        </p>
        <p className="text-sm text-foreground">
          {persists(recurring.length)} depuis 2-3 semaines. Ce n'est plus ponctuel — un pattern se
          dessine.
        </p>
        {recurring.map((a, i) => (
          <p key={i} className="text-sm text-foreground">
            {line(a)}
          </p>
        ))}
      </div>
    );
  } else {
    box = (
      <div className="space-y-1 rounded-xl border border-green-500/30 bg-green-500/10 p-4">
        <p className="font-semibold text-green-700 dark:text-green-300">
          Pas d'inquiétude dans le temps
        </p>
        <p className="text-sm text-foreground">
          Tous les signaux détectés sont ponctuels (cette semaine uniquement). C'est normal — une
          baisse isolée peut être liée à la charge de travail, aux congés ou à un événement
          ponctuel. Si ces signaux persistent la semaine prochaine, ils passeront en « tendance à
          traiter ».
        </p>
      </div>
    );
  }
  return (
    <Card className="space-y-3">
      <h2 className="text-base font-bold text-foreground">Bilan temporel</h2>
      {box}
    </Card>
  );
}

/** The page `/manager/insights`: the week's negative signals of the scope, their persistence and what to do. */
export function InsightsPage() {
  const { scope } = useManagerScope();
  const { getServiceById } = useOrg();
  const { insights, actionable, isLoading, error } = useManagerInsights(scope);
  const { displayedWeekLabel } = useManagerWeeklyStats(scope);
  const scopeName = scope ? (getServiceById(scope)?.name ?? 'Service') : 'Global';

  const groups = new Map<string, EnrichedInsight[]>();
  for (const alert of actionable) {
    const name = alert.serviceId ? alert.serviceName : scopeName;
    groups.set(name, [...(groups.get(name) ?? []), alert]);
  }
  const ordered = [...groups.entries()].sort((a, b) => b[1].length - a[1].length);
  const positives: EnrichedInsight[] = [];
  for (const insight of insights) {
    if (
      (insight.severity === 'success' || insight.severity === 'info') &&
      !positives.some((p) => p.title === insight.title)
    ) {
      positives.push(insight);
    }
  }
  const actions = topActions(actionable);

  return (
    <div className="space-y-5">
      <header className="space-y-1">
        <div className="flex flex-wrap items-center gap-2">
          <Lightbulb className="size-6 text-amber-500" aria-hidden="true" />
          <h1 className="text-2xl font-bold text-foreground">Insights</h1>
          <span className="text-lg text-muted-foreground">— {scopeName}</span>
          <KpiInfoButton keys={['pulse', 'mood', 'participation']} />
        </div>
        <p className="text-sm text-muted-foreground">{displayedWeekLabel}</p>
      </header>

      {isLoading && insights.length === 0 ? (
        <div className="space-y-4" aria-busy="true" aria-label="Chargement">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-28 animate-pulse rounded-2xl bg-surface" />
          ))}
        </div>
      ) : error ? (
        <Card>
          <p role="alert" className="font-semibold text-red-600 dark:text-red-400">
            Erreur de chargement
          </p>
        </Card>
      ) : (
        <>
          <Summary alerts={actionable} />
          {actionable.length === 0 ? (
            <Card className="text-center">
              <p className="font-semibold text-foreground">Aucun signal négatif</p>
              <p className="text-sm text-muted-foreground">Tout va bien dans votre périmètre</p>
            </Card>
          ) : (
            <>
              <div className="grid gap-4 md:grid-cols-2">
                {ordered.map(([name, alerts]) => (
                  <ServiceCard key={name} name={name} alerts={alerts} />
                ))}
              </div>
              <TimeReview alerts={actionable} />
              <Card className="space-y-3">
                <h2 className="text-base font-bold text-foreground">Top actions recommandées</h2>
                <ol className="space-y-2">
                  {actions.map((action, index) => (
                    <li key={action} className="flex items-center gap-3 text-sm text-foreground">
                      <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-indigo-600 text-xs font-bold text-white">
                        {index + 1}
                      </span>
                      {action}
                    </li>
                  ))}
                </ol>
              </Card>
            </>
          )}
          {positives.length > 0 && (
            <Card className="space-y-3">
              <h2 className="flex items-center gap-2 text-base font-bold text-foreground">
                <ThumbsUp className="size-5 text-green-600" aria-hidden="true" /> Points positifs
              </h2>
              <ul className="space-y-2">
                {positives.map((p, index) => (
                  <li key={index}>
                    <p className="text-sm font-semibold text-foreground">{p.title}</p>
                    <p className="text-xs text-muted-foreground">{p.description}</p>
                  </li>
                ))}
              </ul>
            </Card>
          )}
        </>
      )}
    </div>
  );
}

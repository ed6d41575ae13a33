import { AlertTriangle, CheckCircle2 } from 'lucide-react';

import { LineChartBox } from '../../charts/LineChartBox';
import { colors } from '../../stats/kpi/kpiLibrary';
import {
  codirRecommendations,
  levelTextClass,
  managerAppraisal,
  matrixRows,
  meanMood,
  publicAppraisal,
  serviceStatus,
  signed,
} from '../services/reportLogic';
import type { PublicReport } from '../services/reportTypes';

const s = (n: number) => (n > 1 ? 's' : '');
const deltaClass = (text: string) =>
  text.startsWith('+') || text.startsWith('0')
    ? 'text-green-700 dark:text-green-400'
    : 'text-red-700 dark:text-red-400';

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="space-y-3 rounded-2xl border border-panel-border bg-card p-5">
      <h2 className="text-base font-bold text-foreground">{title}</h2>
      {children}
    </section>
  );
}

function Figure({
  label,
  value,
  sub,
}: {
  label: string;
  value: React.ReactNode;
  sub?: React.ReactNode;
}) {
  return (
    <div className="rounded-2xl border border-panel-border bg-card p-4">
      <p className="text-xs font-medium text-muted-foreground">{label}</p>
      <p className="mt-1 text-2xl font-bold text-foreground">{value}</p>
      {sub && <p className="mt-0.5 text-xs">{sub}</p>}
    </div>
  );
}

/** The body of a report: appraisal, figures, charts, services, alerts and highlights. */
export function ReportBody({
  report,
  variant,
}: {
  report: Omit<PublicReport, 'orgName' | 'orgLogoUrl'>;
  variant: 'manager' | 'public';
}) {
  const summary = report.summary ?? {};
  const weekly = report.weeklyData ?? [];
  const services = report.services ?? [];
  const alerts = report.alerts ?? [];
  const highlights = report.highlights ?? [];
  const health = summary.healthScore ?? 0;
  const healthDelta = signed(summary.healthScoreDelta ?? 0);
  const participationDelta = signed(summary.participationDelta ?? 0);
  const active = summary.activeMembers ?? 0;
  const total = summary.totalMembers ?? 0;
  const mood = meanMood(weekly);
  const alertCount = summary.alertsCount ?? alerts.length;
  const appraisal = (variant === 'manager' ? managerAppraisal : publicAppraisal)({
    summary,
    weeklyData: weekly,
    alerts,
  });
  const chartData = weekly.map((w) => ({
    label: w.weekLabel,
    health: w.healthScore,
    participation: w.participation,
    mood: w.moodGlobal ?? 0,
  }));
  const recommendations = variant === 'manager' ? codirRecommendations(summary, services) : [];
  const rows =
    variant === 'manager'
      ? matrixRows(services)
      : [...services]
          .sort((a, b) => a.healthScore - b.healthScore)
          .map((service) => ({ service, depth: 0 }));

  return (
    <div className="space-y-5">
      <Section title="Appréciation globale">
        <p className="text-sm leading-relaxed text-foreground" data-testid="report-appraisal">
          {appraisal}
        </p>
      </Section>

      <div className="grid grid-cols-2 gap-3 md:grid-cols-5">
        <Figure
          label="Score Santé"
          value={<span className={levelTextClass(health)}>{health}</span>}
          sub={<span className={deltaClass(healthDelta)}>{healthDelta} pts</span>}
        />
        <Figure
          label={variant === 'manager' ? 'Mood /5' : 'Mood'}
          value={mood === null ? '--' : mood.toFixed(1)}
        />
        <Figure
          label="Participation"
          value={`${summary.participation ?? 0}%`}
          sub={<span className={deltaClass(participationDelta)}>{participationDelta}%</span>}
        />
        <Figure
          label={variant === 'manager' ? `Actifs / ${total}` : 'Actifs'}
          value={variant === 'manager' ? active : `${active}/${total}`}
          sub={
            variant === 'manager' && (
              <span className="text-muted-foreground">
                {total > 0 ? Math.round((active / total) * 100) : 0}%
              </span>
            )
          }
        />
        <Figure
          label="Alertes"
          value={
            <span className="inline-flex items-center gap-1.5">
              {alertCount > 0 && (
                <AlertTriangle className="size-5 text-amber-500" aria-hidden="true" />
              )}
              {alertCount}
            </span>
          }
          sub={
            variant === 'manager' && (
              <span className="text-muted-foreground">
                {summary.highlightsCount ?? 0} positif{s(summary.highlightsCount ?? 0)}
              </span>
            )
          }
        />
      </div>

      {chartData.length > 0 && (
        <div className="report-charts grid gap-4 md:grid-cols-2">
          <Section
            title={variant === 'manager' ? 'Score Santé + Participation' : 'Santé + Participation'}
          >
            <LineChartBox
              label="Évolution du score santé et de la participation"
              data={chartData}
              domain={[0, 100]}
              height={200}
              series={[
                { key: 'health', name: 'Santé', color: colors.chart.pulse },
                { key: 'participation', name: 'Participation', color: colors.chart.participation },
              ]}
            />
          </Section>
          <Section title="Mood global">
            <LineChartBox
              label="Évolution du mood global"
              data={chartData}
              domain={[0, 5]}
              decimals={1}
              height={200}
              series={[
                {
                  key: 'mood',
                  name: variant === 'manager' ? 'Mood /5' : 'Mood',
                  color: colors.chart.mood,
                },
              ]}
            />
          </Section>
        </div>
      )}

      {services.length > 0 && (
        <Section title="Matrice des services">
          <div className="overflow-x-auto">
            <table className="w-full text-sm">
              <thead>
                <tr className="text-left text-xs text-muted-foreground">
                  <th className="py-2 font-semibold">Service</th>
                  <th className="py-2 font-semibold">Santé</th>
                  <th className="py-2 font-semibold">Delta</th>
                  <th className="py-2 font-semibold">Participation</th>
                  <th className="py-2 font-semibold">Alertes</th>
                  {variant === 'manager' && <th className="py-2 font-semibold">Statut</th>}
                </tr>
              </thead>
              <tbody>
                {rows.map(({ service, depth }) => {
                  const delta = signed(service.healthScoreDelta);
                  const status = serviceStatus(service);
                  return (
                    <tr key={service.serviceId} className="border-t border-panel-border">
                      <td
                        className={`py-2 text-foreground ${depth === 0 ? 'font-bold' : ''}`}
                        style={{ paddingLeft: variant === 'manager' ? 24 * depth + 8 : 8 }}
                      >
                        {depth > 0 && <span className="mr-1 text-muted-foreground">└</span>}
                        {service.serviceName}
                      </td>
                      <td className={`py-2 font-semibold ${levelTextClass(service.healthScore)}`}>
                        {service.healthScore}
                      </td>
                      <td className={`py-2 ${deltaClass(delta)}`}>{delta}</td>
                      <td className="py-2 text-foreground">{service.participation}%</td>
                      <td className="py-2">
                        {service.alertsCount > 0 ? (
                          <span className="font-semibold text-amber-600 dark:text-amber-400">
                            {service.alertsCount}
                          </span>
                        ) : (
                          <span className="text-green-700 dark:text-green-400">✓</span>
                        )}
                      </td>
                      {variant === 'manager' && (
                        <td className={`py-2 font-semibold ${status.className}`}>{status.label}</td>
                      )}
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        </Section>
      )}

      <div className="grid gap-4 md:grid-cols-2">
        <Section title={`Alertes (${alerts.length})`}>
          {alerts.length === 0 ? (
            <p className="text-sm text-muted-foreground">
              {variant === 'manager' ? 'Aucune alerte ce mois' : 'Aucune alerte'}
            </p>
          ) : (
            <ul className="space-y-2">
              {alerts.map((alert, index) => {
                const critical = alert.severity === 'critical';
                return (
                  <li
                    key={index}
                    className="rounded-xl border-l-4 p-3"
                    style={{
                      borderColor: critical ? colors.semantic.danger : colors.semantic.warning,
                      backgroundColor: critical
                        ? colors.semantic.dangerBg
                        : colors.semantic.warningBg,
                    }}
                  >
                    <p className="text-sm font-semibold text-foreground">{alert.title}</p>
                    {variant === 'manager' && (
                      <p className="text-xs text-foreground/80">{alert.description}</p>
                    )}
                    <p className="mt-1 text-xs text-foreground/80">
                      {alert.serviceName}
                      {variant === 'manager' && alert.weeksAffected
                        ? ` · ${alert.weeksAffected} sem.`
                        : ''}
                    </p>
                  </li>
                );
              })}
            </ul>
          )}
        </Section>
        <Section title={`Points positifs (${highlights.length})`}>
          {highlights.length === 0 ? (
            <p className="text-sm text-muted-foreground">
              {variant === 'manager' ? 'Aucun point positif ce mois' : 'Aucun'}
            </p>
          ) : (
            <ul className="space-y-2">
              {highlights.map((highlight, index) => (
                <li key={index} className="flex gap-2">
                  <CheckCircle2
                    className="mt-0.5 size-4 shrink-0 text-green-600"
                    aria-hidden="true"
                  />
                  <div>
                    <p className="text-sm font-semibold text-foreground">{highlight.title}</p>
                    <p className="text-xs text-muted-foreground">{highlight.description}</p>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </Section>
      </div>

      {recommendations.length > 0 && (
        <Section title="Recommandations pour le CODIR">
          <ol className="space-y-3">
            {recommendations.map((rec, index) => (
              <li key={rec.title} className="flex gap-3">
                <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-indigo-600 text-xs font-bold text-white">
                  {index + 1}
                </span>
                <div>
                  <p className="text-sm font-semibold text-foreground">{rec.title}</p>
                  <p className="text-sm text-muted-foreground">{rec.text}</p>
                </div>
              </li>
            ))}
          </ol>
        </Section>
      )}
    </div>
  );
}

// What the report views derive from a report: score levels, the generation gate, the appraisal
// texts, the services matrix and the recommendations.
import { KPI_HELP_CONTENT } from '../../stats/kpi/kpiLibrary';
import type { ReportAlert, ReportService, ReportSummary, ReportWeek } from './reportTypes';

export type PulseLevel = 'excellent' | 'good' | 'moderate' | 'critical';

// The report's health score is the same four-week figure as the KPI library's "Score Santé": one
// band table (the library's) labels and colours both.
const HEALTH_BANDS = KPI_HELP_CONTENT.healthScore.bands.map((band, index) => ({
  from: Number.parseInt(band.range, 10),
  level: (['excellent', 'good', 'moderate', 'critical'] as const)[index] ?? 'critical',
  label: band.label,
  color: band.color,
}));

export function getPulseLabel(score: number): PulseLevel {
  return (HEALTH_BANDS.find((band) => score >= band.from) ?? HEALTH_BANDS.at(-1)!).level;
}

export const PULSE_COLORS: Record<PulseLevel, string> = Object.fromEntries(
  HEALTH_BANDS.map((band) => [band.level, band.color]),
) as Record<PulseLevel, string>;

export const levelColor = (score: number) => PULSE_COLORS[getPulseLabel(score)];

// Text in a level's colour, in shades that stay readable on the light and the dark page.
const LEVEL_TEXT: Record<PulseLevel, string> = {
  excellent: 'text-green-700 dark:text-green-400',
  good: 'text-indigo-600 dark:text-indigo-300',
  moderate: 'text-amber-700 dark:text-amber-400',
  critical: 'text-red-600 dark:text-red-400',
};

export const levelTextClass = (score: number) => LEVEL_TEXT[getPulseLabel(score)];

/** "+3" or "-2": the sign always written, 0 counting as a rise. */
export const signed = (value: number) => (value >= 0 ? `+${value}` : `${value}`);

/** A period end "d/m/yyyy" or "d/m" (current year); null for any other form or an invalid date. */
export function parsePeriodEnd(text: string, today: Date): Date | null {
  const parts = text.split('/');
  if (parts.length < 2 || parts.length > 3) return null;
  const [day, month, year] = parts.map((p) => Number.parseInt(p, 10));
  const y = parts.length === 3 ? year : today.getFullYear();
  if (!Number.isInteger(day) || !Number.isInteger(month) || !Number.isInteger(y)) return null;
  const date = new Date(y!, month! - 1, day!);
  if (date.getMonth() !== month! - 1 || date.getDate() !== day) return null;
  return date;
}

/** The most recent Sunday before today, at 00:00 (a week earlier when today is a Sunday). */
export function lastSunday(today: Date): Date {
  const back = today.getDay() === 0 ? 7 : today.getDay();
  return new Date(today.getFullYear(), today.getMonth(), today.getDate() - back);
}

export function canGenerate(newestPeriodEnd: string | undefined, today: Date): boolean {
  if (newestPeriodEnd === undefined) return true;
  const end = parsePeriodEnd(newestPeriodEnd, today);
  if (!end) return true;
  return end.getTime() < lastSunday(today).getTime();
}

type Direction = 'up' | 'down' | 'stable';

export function direction(weeks: ReportWeek[]): Direction {
  if (weeks.length < 2) return 'stable';
  const change = weeks.at(-1)!.healthScore - weeks[0]!.healthScore;
  if (change > 5) return 'up';
  if (-change > 5) return 'down';
  return 'stable';
}

const DIRECTION_WORDS: Record<Direction, string> = {
  up: 'en amélioration',
  down: 'en légère dégradation',
  stable: 'stable',
};

const s = (count: number) => (count > 1 ? 's' : '');

interface AppraisalInput {
  summary: ReportSummary;
  weeklyData: ReportWeek[];
  alerts: ReportAlert[];
}

function figures({ summary, weeklyData, alerts }: AppraisalInput) {
  const a = summary.healthScore ?? 0;
  const delta = summary.healthScoreDelta ?? 0;
  return {
    a,
    delta,
    d: signed(delta),
    p: summary.participation ?? 0,
    c: alerts.filter((alert) => alert.severity === 'critical').length,
    h: summary.highlightsCount ?? 0,
    w: summary.alertsCount ?? alerts.length,
    dir: direction(weeklyData),
    active: summary.activeMembers ?? 0,
    total: summary.totalMembers ?? 0,
  };
}

export function managerAppraisal(input: AppraisalInput): string {
  const { a, delta, d, p, c, h, w, dir, active, total } = figures(input);
  if (a >= 75 && delta >= 0 && c === 0) {
    return (
      `L'organisation affiche un excellent niveau de bien-être avec un score santé de ${a}/100. ` +
      (p >= 70
        ? `La participation de ${p}% témoigne d'un fort engagement des collaborateurs. `
        : `La participation de ${p}% peut encore progresser pour renforcer la fiabilité des données. `) +
      (h > 0 ? `${h} point${s(h)} positif${s(h)} identifié${s(h)} cette période. ` : '') +
      'Aucune alerte critique à signaler. Situation favorable pour poursuivre la dynamique en place.'
    );
  }
  if (a >= 50) {
    return (
      `Le score santé de ${a}/100 (${d} pts) reflète une situation ${DIRECTION_WORDS[dir]}. ` +
      (c > 0
        ? `${c} alerte${s(c)} critique${s(c)} nécessite${c > 1 ? 'nt' : ''} une attention particulière. `
        : "Pas d'alerte critique, mais certains indicateurs méritent une vigilance. ") +
      `Avec ${p}% de participation et ${active}/${total} collaborateurs actifs, ` +
      'les données sont suffisamment représentatives pour orienter les décisions.'
    );
  }
  const vigilance = w - c;
  return (
    `Attention : le score santé de ${a}/100 (${d} pts) signale une situation préoccupante` +
    (dir === 'down' ? ' qui se dégrade' : '') +
    `. ${c} alerte${s(c)} critique${s(c)} et ${vigilance} point${s(vigilance)} de vigilance identifié${s(vigilance)}. ` +
    `La participation de ${p}% ` +
    (p < 50
      ? 'est insuffisante pour garantir la fiabilité des indicateurs. '
      : 'reste acceptable. ') +
    "Un plan d'action rapide est recommandé avec des entretiens ciblés sur les services en difficulté."
  );
}

export function publicAppraisal(input: AppraisalInput): string {
  const { a, delta, d, p, c, dir } = figures(input);
  if (a >= 75 && delta >= 0 && c === 0) {
    return `L'organisation affiche un excellent niveau de bien-être (${a}/100). Participation de ${p}%. Aucune alerte critique. Situation favorable.`;
  }
  if (a >= 50) {
    return (
      `Score santé de ${a}/100 (${d} pts) — situation ${DIRECTION_WORDS[dir]}. ` +
      (c > 0 ? `${c} alerte(s) critique(s).` : "Pas d'alerte critique.") +
      ` Participation: ${p}%.`
    );
  }
  return `Attention: score santé de ${a}/100 (${d} pts). ${c} alerte(s) critique(s). Participation: ${p}%. Plan d'action recommandé.`;
}

export interface MatrixRow {
  service: ReportService;
  depth: number;
}

/** Top services (no other's child) by health ascending, each followed by its children, recursively. */
export function matrixRows(services: ReportService[]): MatrixRow[] {
  const byId = new Map(services.map((service) => [service.serviceId, service]));
  const childIds = new Set(services.flatMap((service) => service.childrenIds ?? []));
  const rows: MatrixRow[] = [];
  const seen = new Set<string>();
  const visit = (service: ReportService, depth: number) => {
    if (seen.has(service.serviceId)) return;
    seen.add(service.serviceId);
    rows.push({ service, depth });
    for (const id of service.childrenIds ?? []) {
      const child = byId.get(id);
      if (child) visit(child, depth + 1);
    }
  };
  [...services]
    .filter((service) => !childIds.has(service.serviceId))
    .sort((a, b) => a.healthScore - b.healthScore)
    .forEach((service) => visit(service, 0));
  return rows;
}

export interface ServiceStatus {
  label: 'À risque' | 'Vigilance' | 'Excellent' | 'Bon';
  /** Text classes in the status colour. */
  className: string;
}

export function serviceStatus(service: ReportService): ServiceStatus {
  if (service.healthScore < 50) {
    return { label: 'À risque', className: 'text-red-600 dark:text-red-400' };
  }
  if (service.alertsCount > 0) {
    return { label: 'Vigilance', className: 'text-amber-700 dark:text-amber-400' };
  }
  return {
    label: getPulseLabel(service.healthScore) === 'excellent' ? 'Excellent' : 'Bon',
    className: levelTextClass(service.healthScore),
  };
}

export interface Recommendation {
  title: string;
  text: string;
}

export function codirRecommendations(
  summary: ReportSummary,
  services: ReportService[],
): Recommendation[] {
  const atRisk = services.filter((service) => service.healthScore < 50);
  if (atRisk.length === 0 && (summary.alertsCount ?? 0) <= 0) return [];
  const out: Recommendation[] = [];
  if (atRisk.length > 0) {
    out.push({
      title: 'Services à risque',
      text:
        atRisk.map((service) => service.serviceName).join(', ') +
        ' ' +
        (atRisk.length > 1 ? 'nécessitent' : 'nécessite') +
        ' une attention immédiate (score < 50). Prévoir des entretiens avec les responsables.',
    });
  }
  const participation = summary.participation ?? 0;
  if (participation < 60) {
    out.push({
      title: 'Participation insuffisante',
      text: `${participation}% de participation. Lancer une campagne de sensibilisation pour renforcer l'engagement aux check-ins.`,
    });
  }
  const performing = services.filter((service) => service.healthScore >= 50).length;
  out.push({
    title: 'Prochaines étapes',
    text: `Planifier un point équipe ciblé sur les services en difficulté. Valoriser les ${performing} service${s(performing)} qui performent. Suivre l'évolution au prochain rapport.`,
  });
  return out;
}

/** Mean of the weeks' moods (a missing one counting 0), or null for none. */
export function meanMood(weeks: ReportWeek[]): number | null {
  if (weeks.length === 0) return null;
  const mean = weeks.reduce((sum, week) => sum + (week.moodGlobal ?? 0), 0) / weeks.length;
  return mean === 0 ? null : mean;
}

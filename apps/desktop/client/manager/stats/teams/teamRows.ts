// The rows of the per-team view, from the services, the members and each service's pulse and
// analytics documents.
import type { AnalyticsDocument, PulseDocument } from '../services/types';

export type TeamMetric = 'pulse' | 'mood' | 'participation';

export interface TeamService {
  id: string;
  name: string;
  parentId: string | null;
}

export interface TeamMember {
  primaryServiceId?: string | null;
  role?: string;
  isManager?: boolean;
}

export interface TeamRow {
  serviceId: string;
  serviceName: string;
  parentId: string | null;
  level: number;
  value: number | null;
  delta: number | null;
  isAnonymized: boolean;
  hasNoData: boolean;
  memberCount: number;
  managerCount: number;
}

/** Any other metric in the address shows the pulse. */
export const metricOf = (text: string | null): TeamMetric =>
  text === 'mood' || text === 'participation' ? text : 'pulse';

function ancestorsOf(id: string, byId: Map<string, TeamService>): TeamService[] {
  const out: TeamService[] = [];
  const seen = new Set([id]);
  for (let at = byId.get(id)?.parentId; at && !seen.has(at); at = byId.get(at)?.parentId) {
    seen.add(at);
    const service = byId.get(at);
    if (!service) break;
    out.push(service);
  }
  return out;
}

/** The listed services: allowed ones below the scope (any depth), or every allowed one. */
export function listedServices(
  scope: string | null,
  allowed: readonly string[],
  services: readonly TeamService[],
): string[] {
  const byId = new Map(services.map((s) => [s.id, s]));
  if (!scope) return allowed.filter((id) => byId.has(id));
  return allowed.filter(
    (id) => id !== scope && byId.has(id) && ancestorsOf(id, byId).some((a) => a.id === scope),
  );
}

/**
 * The pulse change shown: from the last two history weeks that have data (0 means "no data"),
 * so an empty week in between does not show as a jump; else the document's delta.
 */
export function pulseHistoryDelta(analytics: AnalyticsDocument | null): number | null {
  const withData = (analytics?.pulseHistory ?? [])
    .map((entry) => entry.value)
    .filter((value) => typeof value === 'number' && value > 0);
  const [previous, last] = withData.slice(-2);
  if (previous === undefined || last === undefined) return null;
  return Math.round(last - previous);
}

export function buildTeamRows(input: {
  metric: TeamMetric;
  scope: string | null;
  allowed: readonly string[];
  services: readonly TeamService[];
  members: readonly TeamMember[];
  docs: ReadonlyMap<string, { pulse: PulseDocument | null; analytics: AnalyticsDocument | null }>;
}): TeamRow[] {
  const { metric, scope, allowed, services, members, docs } = input;
  const byId = new Map(services.map((s) => [s.id, s]));
  const allowedSet = new Set(allowed);
  const scopeDepth = scope ? ancestorsOf(scope, byId).length + 1 : 0;
  const direct = new Map<string, TeamMember[]>();
  for (const member of members) {
    const id = member.primaryServiceId;
    if (id) direct.set(id, [...(direct.get(id) ?? []), member]);
  }
  const rows = listedServices(scope, allowed, services).map((id): TeamRow & { path: string } => {
    const service = byId.get(id)!;
    const ancestors = ancestorsOf(id, byId);
    const below = services.filter(
      (s) => allowedSet.has(s.id) && ancestorsOf(s.id, byId).some((a) => a.id === id),
    );
    const memberCount = [id, ...below.map((s) => s.id)].reduce(
      (n, sid) => n + (direct.get(sid)?.length ?? 0),
      0,
    );
    const managerCount = (direct.get(id) ?? []).filter(
      (m) => m.role === 'manager' || m.role === 'admin' || m.isManager === true,
    ).length;
    const { pulse, analytics } = docs.get(id) ?? { pulse: null, analytics: null };
    let value: number | null = null;
    let delta: number | null = null;
    if (metric === 'pulse') {
      value = pulse?.pulseScore ?? null;
      delta = pulseHistoryDelta(analytics) ?? pulse?.pulseDelta ?? null;
    } else if (metric === 'mood') {
      value = pulse?.mood?.global ?? null;
      delta = pulse?.mood?.trend ?? null;
    } else {
      value = pulse?.checkin?.rate ?? null;
      delta = pulse?.checkin?.trend ?? null;
    }
    return {
      serviceId: id,
      serviceName: service.name,
      parentId: service.parentId,
      level: ancestors.length - scopeDepth,
      value,
      delta,
      isAnonymized: pulse?.isAnonymized ?? false,
      hasNoData: pulse ? (pulse.hasNoData ?? false) : true,
      memberCount,
      managerCount,
      path: [...ancestors.reverse().map((a) => a.name), service.name].join(' > '),
    };
  });
  const collator = new Intl.Collator('fr');
  return rows
    .sort((a, b) => collator.compare(a.path, b.path))
    .map(({ path: _path, ...row }) => row);
}

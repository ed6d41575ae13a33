import { useCallback, useEffect, useState } from 'react';

import { useAuthState, useOrg, useOrgUsers, useViewMode, type OrgId } from '../../../core';
import { fetchAnalyticsDocument, fetchPulseDocument } from '../services/managerStats';
import { buildTeamRows, listedServices, type TeamMetric, type TeamRow } from '../teams/teamRows';

/** The per-team rows of a metric under a scope: read when opened and when the inputs change. */
export function useTeamPulseDetails(metric: TeamMetric, scope: string | null) {
  const { orgId } = useAuthState();
  const { services } = useOrg();
  const { users } = useOrgUsers();
  const { allowedServiceIds } = useViewMode();
  const [round, setRound] = useState(0);
  const refresh = useCallback(() => setRound((n) => n + 1), []);
  // What the last answer was read for; a different key means a read is under way.
  const key = [orgId, metric, scope, round, allowedServiceIds, services, users];
  const [state, setState] = useState<{
    key: unknown[];
    data: TeamRow[];
    error: Error | null;
  }>({ key: [], data: [], error: null });

  useEffect(() => {
    if (!orgId) return;
    let cancelled = false;
    const readFor = [orgId, metric, scope, round, allowedServiceIds, services, users];
    const ids = listedServices(scope, allowedServiceIds, services);
    Promise.all(
      ids.map(async (id) => {
        const [pulse, analytics] = await Promise.all([
          fetchPulseDocument(orgId as OrgId, id),
          fetchAnalyticsDocument(orgId as OrgId, id),
        ]);
        return [id, { pulse, analytics }] as const;
      }),
    )
      .then((entries) => {
        if (cancelled) return;
        const data = buildTeamRows({
          metric,
          scope,
          allowed: allowedServiceIds,
          services,
          members: users,
          docs: new Map(entries),
        });
        setState({ key: readFor, data, error: null });
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        console.error('[useTeamPulseDetails] Error fetching data:', error);
        setState({
          key: readFor,
          data: [],
          error: error instanceof Error ? error : new Error('Unknown error'),
        });
      });
    return () => {
      cancelled = true;
    };
  }, [orgId, metric, scope, allowedServiceIds, services, users, round]);

  const isLoading = key.some((part, i) => part !== state.key[i]);
  return { data: state.data, isLoading, error: isLoading ? null : state.error, refresh };
}

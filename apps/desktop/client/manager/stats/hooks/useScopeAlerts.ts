import { useEffect, useState } from 'react';

import { useAuthState, useViewMode, type OrgId } from '../../../core';
import { fetchWeeklyStatsDocument } from '../services/managerStats';
import { getCurrentWeekId, getPreviousWeekId } from '../services/weekIds';

export type AlertLevel = 'critical' | 'warning';

/**
 * Per allowed service, the most severe signal of the displayed week's document: one read per
 * service, all at once, again when the allowed services change. A missing or anonymised
 * document says nothing.
 */
export function useScopeAlerts(): Record<string, AlertLevel> {
  const { orgId } = useAuthState();
  const { allowedServiceIds } = useViewMode();
  const [alerts, setAlerts] = useState<Record<string, AlertLevel>>({});
  const key = allowedServiceIds.join('|');

  useEffect(() => {
    if (!orgId) return;
    let cancelled = false;
    const week = getPreviousWeekId(getCurrentWeekId());
    void Promise.all(
      key
        .split('|')
        .filter(Boolean)
        .map(async (serviceId) => {
          const doc = await fetchWeeklyStatsDocument(orgId as OrgId, serviceId, week).catch(
            () => null,
          );
          if (!doc || doc.isAnonymized) return [serviceId, null] as const;
          const severities = (doc.insights ?? []).map((i) => i.severity);
          const level: AlertLevel | null = severities.includes('critical')
            ? 'critical'
            : severities.includes('warning')
              ? 'warning'
              : null;
          return [serviceId, level] as const;
        }),
    ).then((entries) => {
      if (cancelled) return;
      const found: Record<string, AlertLevel> = {};
      for (const [id, level] of entries) if (level) found[id] = level;
      setAlerts(found);
    });
    return () => {
      cancelled = true;
    };
  }, [orgId, key]);

  return alerts;
}

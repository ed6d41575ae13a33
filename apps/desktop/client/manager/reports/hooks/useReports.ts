import { useCallback, useState } from 'react';

import { errorMessage, useAuthState, useRead, type OrgId } from '../../../core';
import { canGenerate } from '../services/reportLogic';
import {
  deleteReport,
  fetchReports,
  generateReport as callGenerate,
} from '../services/reportService';
import type { ReportListItem } from '../services/reportTypes';

/** The organisation's last reports, with generation and deletion. */
export function useReports() {
  const { orgId } = useAuthState();
  const [round, setRound] = useState(0);
  const [isGenerating, setGenerating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const list = useRead<ReportListItem[]>(
    orgId ? `reports/${orgId}/${round}` : null,
    () =>
      fetchReports(orgId as OrgId).catch((failure: unknown) => {
        console.error('[useReports] Error fetching reports:', failure);
        return [];
      }),
    { keepPrevious: true },
  );
  const reports = list.data ?? [];
  const isLoading = list.isLoading && list.data === undefined;
  const reload = useCallback(() => setRound((n) => n + 1), []);

  const generate = useCallback(async () => {
    if (!orgId) {
      setError('Organisation non trouvée');
      return;
    }
    setGenerating(true);
    try {
      const result = await callGenerate(orgId as OrgId);
      if (!result.success) setError('Erreur lors de la génération');
      else reload();
    } catch (failure) {
      console.error('[useReports] Report generation failed:', failure);
      setError(errorMessage(failure) || 'Erreur inconnue');
    } finally {
      setGenerating(false);
    }
  }, [orgId, reload]);

  const remove = useCallback(
    async (reportId: string) => {
      if (!orgId) return;
      try {
        await deleteReport(orgId as OrgId, reportId);
      } catch (failure) {
        console.error('[useReports] Error deleting report:', failure);
      }
      reload();
    },
    [orgId, reload],
  );

  return {
    reports,
    isLoading,
    isGenerating,
    error,
    clearError: () => setError(null),
    canGenerate: canGenerate(reports[0]?.periodEnd, new Date()),
    generate,
    remove,
  };
}

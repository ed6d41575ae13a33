import { ArrowLeft, Check, Copy, Printer, Share2 } from 'lucide-react';
import { useEffect, useState } from 'react';

import { useAuthState, useOrg, type OrgId } from '../../../core';
import { enableReportSharing, fetchReportDetail, shareLink } from '../services/reportService';
import type { Report } from '../services/reportTypes';
import { ReportBody } from './ReportBody';
import './reportPrint.css';

/** One report inside the reports page, with its sharing. */
export function ReportView({ reportId, onBack }: { reportId: string; onBack: () => void }) {
  const { orgId } = useAuthState();
  const { org } = useOrg();
  const [report, setReport] = useState<Report | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [password, setPassword] = useState<string | null>(null);
  const [isSharing, setSharing] = useState(false);
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!orgId) return;
    let cancelled = false;
    fetchReportDetail(orgId as OrgId, reportId)
      .then((found) => {
        if (cancelled) return;
        if (found) setReport(found);
        else setLoadError('Rapport non trouvé');
      })
      .catch((failure: unknown) => {
        console.error('[useReportDetail] Error fetching report:', failure);
        if (!cancelled) setLoadError('Erreur de chargement');
      });
    return () => {
      cancelled = true;
    };
  }, [orgId, reportId]);

  const share = async () => {
    if (!orgId) return;
    setSharing(true);
    try {
      setPassword(await enableReportSharing(orgId as OrgId, reportId));
    } catch (failure) {
      console.error('Share error:', failure);
    } finally {
      setSharing(false);
    }
  };

  const copy = async () => {
    if (!orgId) return;
    try {
      await navigator.clipboard.writeText(shareLink(window.location.origin, orgId, reportId));
      setCopied(true);
      setTimeout(() => setCopied(false), 2000);
    } catch {
      // Clipboard refused: the password and link stay on screen.
    }
  };

  return (
    <div className="printable-report space-y-5">
      <div className="no-print flex flex-wrap items-center justify-between gap-3">
        <button
          type="button"
          onClick={onBack}
          className="inline-flex items-center gap-1.5 text-sm font-semibold text-indigo-700 hover:underline dark:text-indigo-300"
        >
          <ArrowLeft className="size-4" aria-hidden="true" /> Retour aux rapports
        </button>
        <div className="flex items-center gap-2">
          <button
            type="button"
            onClick={() => window.print()}
            className="inline-flex items-center gap-1.5 rounded-xl border border-panel-border px-3 py-2 text-sm font-semibold text-foreground"
          >
            <Printer className="size-4" aria-hidden="true" /> Imprimer
          </button>
          {password ? (
            <div className="flex items-center gap-2 rounded-xl border border-panel-border bg-card px-3 py-1.5">
              <span className="text-sm text-muted-foreground">Mot de passe :</span>
              <span
                className="font-mono text-base font-bold tracking-[0.3em] text-foreground"
                data-testid="share-password"
              >
                {password}
              </span>
              <button
                type="button"
                onClick={() => void copy()}
                className="inline-flex items-center gap-1 rounded-lg bg-indigo-600 px-2.5 py-1 text-xs font-semibold text-white"
              >
                {copied ? (
                  <Check className="size-3.5" aria-hidden="true" />
                ) : (
                  <Copy className="size-3.5" aria-hidden="true" />
                )}
                {copied ? 'Copié' : 'Copier lien'}
              </button>
            </div>
          ) : (
            <button
              type="button"
              onClick={() => void share()}
              disabled={isSharing || !report}
              className="inline-flex items-center gap-1.5 rounded-xl bg-indigo-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50"
            >
              <Share2 className="size-4" aria-hidden="true" />
              {isSharing ? 'Génération...' : 'Partager le rapport'}
            </button>
          )}
        </div>
      </div>
      {password && (
        <p className="no-print break-all text-xs text-muted-foreground" data-testid="share-link">
          {orgId && shareLink(window.location.origin, orgId, reportId)}
        </p>
      )}

      {!report ? (
        <div className="space-y-3" aria-busy="true">
          {loadError && (
            <p role="alert" className="text-sm font-semibold text-red-600">
              {loadError}
            </p>
          )}
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-32 animate-pulse rounded-2xl bg-surface" />
          ))}
        </div>
      ) : (
        <>
          <header className="flex items-center gap-4">
            {org?.logoUrl && (
              <img src={org.logoUrl} alt="" className="size-12 rounded-xl object-cover" />
            )}
            <div>
              <p className="text-xs font-bold uppercase tracking-wide text-indigo-600 dark:text-indigo-300">
                Rapport CODIR
              </p>
              <h1 className="text-2xl font-bold text-foreground">{report.title}</h1>
              <p className="text-sm text-muted-foreground">
                {report.periodStart} — {report.periodEnd} · {report.summary?.totalMembers ?? 0}{' '}
                collaborateurs
              </p>
            </div>
          </header>
          <ReportBody report={report} variant="manager" />
        </>
      )}
    </div>
  );
}

import { AlertTriangle, CheckCircle2, FileText, Loader2, Trash2 } from 'lucide-react';
import { useState } from 'react';

import { useReports } from '../hooks/useReports';
import { levelColor, levelTextClass, signed } from '../services/reportLogic';
import type { ReportListItem } from '../services/reportTypes';
import { ReportView } from './ReportView';

const s = (n: number) => (n > 1 ? 's' : '');

function ErrorDialog({ message, onClose }: { message: string; onClose: () => void }) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4">
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="report-error-title"
        aria-describedby="report-error-message"
        className="w-full max-w-sm space-y-4 rounded-2xl bg-card p-6 shadow-xl"
      >
        <h2 id="report-error-title" className="text-lg font-bold text-foreground">
          Génération impossible
        </h2>
        <p id="report-error-message" className="text-sm text-foreground">
          {message}
        </p>
        <button
          type="button"
          autoFocus
          onClick={onClose}
          className="w-full rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white"
        >
          OK
        </button>
      </div>
    </div>
  );
}

function ReportCard({
  report,
  onOpen,
  onDelete,
}: {
  report: ReportListItem;
  onOpen: () => void;
  onDelete: () => void;
}) {
  return (
    <article className="relative rounded-2xl border border-panel-border bg-card p-5 transition hover:shadow-md">
      <button type="button" onClick={onOpen} className="block w-full space-y-3 text-left">
        <h3 className="pr-10 font-bold text-foreground">{report.title}</h3>
        <p className="text-xs text-muted-foreground">
          {report.periodStart} — {report.periodEnd}
        </p>
        <div className="flex flex-wrap items-center gap-3 text-sm">
          <span
            className={`rounded-lg border-2 px-2 py-0.5 font-bold ${levelTextClass(report.healthScore)}`}
            style={{ borderColor: levelColor(report.healthScore) }}
          >
            {report.healthScore}
          </span>
          <span
            className={
              report.healthScoreDelta >= 0
                ? 'font-semibold text-green-700 dark:text-green-400'
                : 'font-semibold text-red-700 dark:text-red-400'
            }
          >
            {signed(report.healthScoreDelta)}
          </span>
          <span className="inline-flex items-center gap-1 text-foreground">
            {report.alertsCount > 0 ? (
              <AlertTriangle className="size-4 text-amber-500" aria-hidden="true" />
            ) : (
              <CheckCircle2 className="size-4 text-green-600" aria-hidden="true" />
            )}
            {report.alertsCount} alerte{s(report.alertsCount)}
          </span>
          <span className="text-muted-foreground">
            {report.servicesCount} service{s(report.servicesCount)}
          </span>
        </div>
      </button>
      <button
        type="button"
        onClick={onDelete}
        aria-label={`Supprimer ${report.title}`}
        className="absolute right-4 top-4 rounded-lg p-1.5 text-muted-foreground hover:bg-red-500/10 hover:text-red-600"
      >
        <Trash2 className="size-4" aria-hidden="true" />
      </button>
    </article>
  );
}

/** The page `/manager/rapports`: the CODIR reports, their generation and one report's view. */
export function ReportsPage() {
  const { reports, isLoading, isGenerating, error, clearError, canGenerate, generate, remove } =
    useReports();
  const [openId, setOpenId] = useState<string | null>(null);

  if (openId) return <ReportView reportId={openId} onBack={() => setOpenId(null)} />;

  return (
    <div className="space-y-6">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div className="space-y-1">
          <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
            <FileText className="size-6 text-indigo-500" aria-hidden="true" />
            Rapport CODIR
          </h1>
          <p className="text-sm text-muted-foreground">
            Rapport global sur les 4 dernières semaines glissantes, toute l'organisation.
          </p>
          {!canGenerate && (
            <p className="text-sm font-medium text-amber-700 dark:text-amber-400">
              Rapport à jour — nouvelle génération possible la semaine prochaine.
            </p>
          )}
        </div>
        <button
          type="button"
          onClick={() => void generate()}
          disabled={isGenerating || !canGenerate}
          title={
            canGenerate
              ? undefined
              : 'Un rapport existe déjà pour cette période. Disponible la semaine prochaine.'
          }
          className="inline-flex items-center gap-2 rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:cursor-not-allowed disabled:opacity-50"
        >
          {isGenerating && <Loader2 className="size-4 animate-spin" aria-hidden="true" />}
          {isGenerating ? 'Génération...' : 'Générer un rapport'}
        </button>
      </header>

      {isLoading ? (
        <div className="grid gap-4 md:grid-cols-2" aria-busy="true" aria-label="Chargement">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-36 animate-pulse rounded-2xl bg-surface" />
          ))}
        </div>
      ) : reports.length === 0 ? (
        <div className="rounded-2xl border border-panel-border bg-card p-10 text-center">
          <FileText className="mx-auto size-10 text-muted-foreground" aria-hidden="true" />
          <p className="mt-3 font-semibold text-foreground">Aucun rapport</p>
          <p className="text-sm text-muted-foreground">
            Générez votre premier rapport mensuel pour commencer
          </p>
        </div>
      ) : (
        <div className="grid gap-4 md:grid-cols-2">
          {reports.map((report) => (
            <ReportCard
              key={report.id}
              report={report}
              onOpen={() => setOpenId(report.id)}
              onDelete={() => void remove(report.id)}
            />
          ))}
        </div>
      )}
      {error && <ErrorDialog message={error} onClose={clearError} />}
    </div>
  );
}

import { Lock, Printer } from 'lucide-react';
import { lazy, Suspense, useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router-dom';

import { verifyReportPassword } from '../services/reportService';
import type { PublicReport } from '../services/reportTypes';
import './reportPrint.css';

const PASSWORD_LENGTH = 6;

// The report's body (and its charts) loads once the password is accepted: the link and the
// password screen open at once.
const ReportBody = lazy(() => import('./ReportBody').then((m) => ({ default: m.ReportBody })));

function PasswordScreen({ onOpen }: { onOpen: (report: PublicReport) => void }) {
  const [params] = useSearchParams();
  const [password, setPassword] = useState('');
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (password.length !== PASSWORD_LENGTH || checking) return;
    setChecking(true);
    setError(null);
    try {
      const report = await verifyReportPassword(
        params.get('org') ?? '',
        params.get('id') ?? '',
        password,
      );
      if (report) onOpen(report);
      else setError('Mot de passe incorrect');
    } catch (failure) {
      console.error('[PublicReport] Verification failed:', failure);
      setError('Erreur de vérification');
    } finally {
      setChecking(false);
    }
  };

  return (
    <main className="flex min-h-screen items-center justify-center bg-background p-6">
      <form
        onSubmit={(event) => void submit(event)}
        className="w-full max-w-sm space-y-5 rounded-3xl border border-panel-border bg-card p-8 text-center shadow-lg"
      >
        <div className="mx-auto flex size-14 items-center justify-center rounded-2xl bg-indigo-600/15">
          <Lock className="size-7 text-indigo-600 dark:text-indigo-300" aria-hidden="true" />
        </div>
        <div className="space-y-1">
          <h1 className="text-xl font-bold text-foreground">Rapport protégé</h1>
          <p className="text-sm text-muted-foreground">
            Entrez le mot de passe pour accéder au rapport
          </p>
        </div>
        <label className="block">
          <span className="sr-only">Mot de passe du rapport</span>
          <input
            value={password}
            onChange={(event) =>
              setPassword(event.target.value.toUpperCase().slice(0, PASSWORD_LENGTH))
            }
            maxLength={PASSWORD_LENGTH}
            placeholder="K7M2QX"
            autoComplete="off"
            autoFocus
            spellCheck={false}
            className="w-full rounded-xl border border-panel-border bg-background px-4 py-3 text-center font-mono text-2xl tracking-[0.4em] text-foreground uppercase outline-none focus:border-indigo-500"
          />
        </label>
        {error && (
          <p role="alert" className="text-sm font-semibold text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
        <button
          type="submit"
          disabled={password.length !== PASSWORD_LENGTH || checking}
          className="w-full rounded-xl bg-indigo-600 px-4 py-3 text-sm font-semibold text-white disabled:cursor-not-allowed disabled:opacity-50"
        >
          {checking ? 'Vérification...' : 'Accéder au rapport'}
        </button>
        <p className="text-xs text-muted-foreground">
          Propulsé par <span className="font-semibold">Quorvel</span>
        </p>
      </form>
    </main>
  );
}

function OpenedReport({ report }: { report: PublicReport }) {
  const orgName = report.orgName || 'Organisation';
  return (
    <main className="min-h-screen bg-background">
      <div className="printable-report mx-auto max-w-5xl space-y-6 p-6 md:p-10">
        <header className="flex flex-wrap items-center justify-between gap-4">
          <div className="flex items-center gap-4">
            {report.orgLogoUrl && (
              <img src={report.orgLogoUrl} alt="" className="size-14 rounded-xl object-cover" />
            )}
            <div>
              <p className="text-xs font-bold uppercase tracking-wide text-indigo-600 dark:text-indigo-300">
                Rapport CODIR
              </p>
              <h1 className="text-2xl font-bold text-foreground">{report.title}</h1>
              <p className="text-sm text-muted-foreground">
                {report.periodStart} — {report.periodEnd} · {orgName}
              </p>
            </div>
          </div>
          <div className="flex items-center gap-3">
            <p className="text-xs text-muted-foreground">Propulsé par Quorvel</p>
            <button
              type="button"
              onClick={() => window.print()}
              className="no-print inline-flex items-center gap-1.5 rounded-xl border border-panel-border px-3 py-2 text-sm font-semibold text-foreground"
            >
              <Printer className="size-4" aria-hidden="true" /> Imprimer
            </button>
          </div>
        </header>
        <Suspense
          fallback={<div className="h-40 animate-pulse rounded-2xl bg-surface" aria-busy="true" />}
        >
          <ReportBody report={report} variant="public" />
        </Suspense>
        <footer className="border-t border-panel-border pt-4 text-center text-xs text-muted-foreground">
          Rapport généré par Quorvel · {orgName}
        </footer>
      </div>
    </main>
  );
}

/** The public page `/report?org=…&id=…`: nothing of the report before the backend accepts the password. */
export function PublicReportPage() {
  const [params] = useSearchParams();
  const [report, setReport] = useState<PublicReport | null>(null);
  if (!params.get('org') || !params.get('id')) {
    return (
      <main className="flex min-h-screen items-center justify-center bg-background p-6">
        <p role="alert" className="text-lg font-semibold text-foreground">
          Lien invalide
        </p>
      </main>
    );
  }
  if (report) return <OpenedReport report={report} />;
  return <PasswordScreen onOpen={setReport} />;
}

import { History } from 'lucide-react';

import type { CheckinHistoryState } from '../hooks/useCheckinHistory';
import { CheckinHistoryCard } from './CheckinHistoryCard';

export type CheckinHistoryViewProps = Pick<
  CheckinHistoryState,
  'isLoading' | 'checkins' | 'error' | 'hasPermissionError'
>;

/** The member's own weekly check-ins, newest first. */
export function CheckinHistoryView({
  isLoading,
  checkins,
  error,
  hasPermissionError,
}: CheckinHistoryViewProps) {
  return (
    <div className="mx-auto w-full max-w-4xl space-y-6 px-4 py-8">
      <header className="space-y-1">
        <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
          <History className="size-6 text-primary" aria-hidden="true" />
          Historique des check-ins
        </h1>
        {!isLoading && (
          <p className="text-sm text-muted-foreground">{`Vos ${checkins.length} derniers check-ins`}</p>
        )}
      </header>
      <HistoryBody
        isLoading={isLoading}
        checkins={checkins}
        error={error}
        hasPermissionError={hasPermissionError}
      />
    </div>
  );
}

function HistoryBody({ isLoading, checkins, error, hasPermissionError }: CheckinHistoryViewProps) {
  if (isLoading) {
    return (
      <div
        className="grid gap-4 md:grid-cols-2"
        aria-busy="true"
        aria-label="Chargement de l'historique"
      >
        {[0, 1, 2, 3].map((placeholder) => (
          <div key={placeholder} className="h-36 animate-pulse rounded-xl bg-surface" />
        ))}
      </div>
    );
  }
  if (error) {
    return (
      <div
        role="alert"
        className="rounded-xl border border-destructive/40 bg-destructive/10 p-5 text-destructive"
      >
        {hasPermissionError
          ? "Erreur d'acces aux donnees. Contactez votre administrateur."
          : error.message}
      </div>
    );
  }
  if (checkins.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 rounded-xl border border-border bg-card p-10 text-center">
        <History className="size-10 text-muted-foreground" aria-hidden="true" />
        <p className="font-medium text-card-foreground">Aucun check-in pour le moment.</p>
        <p className="text-sm text-muted-foreground">
          Votre historique apparaitra ici apres votre premier check-in.
        </p>
      </div>
    );
  }
  return (
    <div className="grid gap-4 md:grid-cols-2">
      {checkins.map((checkin) => (
        <CheckinHistoryCard key={checkin.id} checkin={checkin} />
      ))}
    </div>
  );
}

import { ArrowLeft, CircleCheck, TriangleAlert } from 'lucide-react';
import { Link } from 'react-router-dom';

import { formatScore } from '../services/resultRules';

/** The week is already recorded. */
export function AlreadyDoneCard({ weekLabel, score }: { weekLabel: string; score?: number }) {
  return (
    <section
      className="space-y-4 rounded-2xl border border-border bg-card p-8 text-center"
      aria-labelledby="checkin-done-title"
    >
      <CircleCheck className="mx-auto size-12 text-emerald-500" aria-hidden="true" />
      <h1 id="checkin-done-title" className="text-xl font-bold text-card-foreground">
        Déjà fait cette semaine
      </h1>
      <p className="text-muted-foreground">
        {`Check-in complété pour ${weekLabel}.`}
        {score !== undefined && ` Score : ${formatScore(score)}/5`}
      </p>
      <Link
        to="/dashboard"
        className="inline-flex items-center gap-1 font-semibold text-indigo-300 hover:underline light:text-indigo-700"
      >
        <ArrowLeft className="size-4" aria-hidden="true" /> Retour au dashboard
      </Link>
    </section>
  );
}

/** This week's state could not be read, so the page cannot tell whether it is done. */
export function StatusUnknownCard({ onRetry }: { onRetry: () => void }) {
  return (
    <section
      role="alert"
      className="space-y-4 rounded-2xl border border-border bg-card p-8 text-center"
    >
      <TriangleAlert className="mx-auto size-12 text-amber-500" aria-hidden="true" />
      <h1 className="text-xl font-bold text-card-foreground">
        Impossible de vérifier ton check-in de la semaine
      </h1>
      <p className="text-muted-foreground">Vérifie ta connexion, puis réessaie.</p>
      <button
        type="button"
        onClick={onRetry}
        className="rounded-xl bg-primary px-4 py-2 font-semibold text-primary-foreground hover:opacity-90"
      >
        Réessayer
      </button>
    </section>
  );
}

/** Placeholders while the week's state and the organisation load. */
export function CheckinSkeleton() {
  return (
    <div className="space-y-6" aria-busy="true" aria-label="Chargement du check-in">
      <div className="h-2 animate-pulse rounded-full bg-surface" />
      <div className="mx-auto h-8 w-2/3 animate-pulse rounded-lg bg-surface" />
      <div className="mx-auto h-4 w-1/2 animate-pulse rounded bg-surface" />
      {[0, 1, 2].map((row) => (
        <div key={row} className="h-20 animate-pulse rounded-xl bg-surface" />
      ))}
    </div>
  );
}

import { Zap } from 'lucide-react';
import { useCallback, useState } from 'react';

import { useAllFlashMoods } from '../hooks/useAllFlashMoods';
import { FlashMoodForm } from './FlashMoodForm';
import { FlashMoodResults } from './FlashMoodResults';

/** The page `/manager/actions`: send a flash mood and follow the results of the sent ones. */
export function ActionsPage() {
  const [view, setView] = useState<'form' | 'history'>('form');
  // A new form each time one is opened, so a sent question does not stay in it.
  const [formKey, setFormKey] = useState(0);
  const polls = useAllFlashMoods();
  const showHistory = useCallback(() => setView('history'), []);

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6 p-6">
      <header className="space-y-1">
        <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
          <Zap className="size-6 text-primary" aria-hidden="true" />
          Actions
        </h1>
        <p className="text-sm text-muted-foreground">
          Posez une question flash à votre équipe : chaque réponse rapporte 20 ɱ.
        </p>
      </header>
      <div
        role="tablist"
        aria-label="Questions flash"
        className="flex gap-1 rounded-2xl bg-surface p-1"
      >
        {(
          [
            ['form', 'Nouvelle question'],
            ['history', 'Historique'],
          ] as const
        ).map(([key, label]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={view === key}
            onClick={() => {
              if (key === 'form') setFormKey((n) => n + 1);
              setView(key);
            }}
            className={`rounded-xl px-4 py-2 text-sm font-semibold ${
              view === key ? 'bg-card text-card-foreground shadow' : 'text-muted-foreground'
            }`}
          >
            {label}
          </button>
        ))}
      </div>
      {view === 'form' ? (
        <FlashMoodForm key={formKey} onSent={showHistory} />
      ) : polls.isLoading ? (
        <div
          className="h-32 animate-pulse rounded-2xl bg-surface"
          aria-busy="true"
          aria-label="Chargement"
        />
      ) : polls.error ? (
        <p
          role="alert"
          className="rounded-xl border border-destructive/40 bg-destructive/10 p-4 text-destructive"
        >
          Impossible de charger les questions flash.
        </p>
      ) : (polls.data ?? []).length === 0 ? (
        <p className="rounded-2xl border border-border bg-card p-8 text-center text-muted-foreground">
          Aucune question flash envoyée pour le moment.
        </p>
      ) : (
        <FlashMoodResults polls={polls.data ?? []} />
      )}
    </div>
  );
}

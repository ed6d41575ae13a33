import { Zap } from 'lucide-react';
import { useState } from 'react';

import { useViewMode } from '../../../core';
import { useAllFlashMoods } from '../hooks/useAllFlashMoods';
import { ActionsMenu, type ActionKey } from './ActionsMenu';
import { FlashMoodForm } from './FlashMoodForm';
import { FlashMoodResults } from './FlashMoodResults';
import { GameScheduleForm } from './GameScheduleForm';
import { WeeklyGameSchedules } from './WeeklyGameSchedules';

type Filter = 'running' | 'ended';

function History() {
  const polls = useAllFlashMoods();
  const [filter, setFilter] = useState<Filter>('running');
  const all = polls.data ?? [];
  const running = all.filter((poll) => poll.status === 'active');
  const ended = all.filter((poll) => poll.status !== 'active');
  const answers = all.reduce((sum, poll) => sum + (poll.responseCount ?? 0), 0);
  const shown = filter === 'running' ? running : ended;
  return (
    <div className="space-y-5">
      <header className="space-y-1">
        <h2 className="text-xl font-bold text-foreground">Historique ZerezUzor</h2>
        <p className="text-sm text-muted-foreground">Résultats en direct et sondages passés</p>
      </header>
      <div className="grid grid-cols-3 gap-3">
        {[
          ['En cours', running.length],
          ['Terminés', ended.length],
          ['Réponses totales', answers],
        ].map(([label, value]) => (
          <div key={label} className="rounded-2xl border border-panel-border bg-card p-4">
            <p className="text-2xl font-bold text-foreground">{value}</p>
            <p className="text-xs text-muted-foreground">{label}</p>
          </div>
        ))}
      </div>
      <div className="flex gap-2">
        {(
          [
            ['running', `En cours (${running.length})`],
            ['ended', `Terminés (${ended.length})`],
          ] as const
        ).map(([key, label]) => (
          <button
            key={key}
            type="button"
            aria-pressed={filter === key}
            onClick={() => setFilter(key)}
            className={`rounded-full px-3 py-1.5 text-sm font-semibold ${filter === key ? 'bg-indigo-600 text-white' : 'bg-surface text-foreground'}`}
          >
            {label}
          </button>
        ))}
      </div>
      {polls.isLoading ? (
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
      ) : shown.length === 0 ? (
        <div className="rounded-2xl border border-border bg-card p-8 text-center">
          <p className="font-semibold text-foreground">
            {filter === 'running' ? 'Aucun sondage en cours' : 'Aucun sondage terminé'}
          </p>
          <p className="text-sm text-muted-foreground">
            Créez un ZerezUzor pour sonder votre équipe
          </p>
        </div>
      ) : (
        <FlashMoodResults polls={shown} />
      )}
    </div>
  );
}

/** The page `/manager/actions`: the launcher of flash moods (and, for administrators, of games). */
export function ActionsPage() {
  const { showGlobalOption: isAdmin } = useViewMode();
  // Entering the page opens the question form.
  const [action, setAction] = useState<ActionKey | null>('zerezuzor-create');
  // A new form each time one is opened, so a sent question does not stay in it.
  const [formKey, setFormKey] = useState(0);
  const choose = (key: ActionKey) => {
    if (key !== 'zerezuzor-history') setFormKey((n) => n + 1);
    setAction(key);
  };

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6">
      <ActionsMenu value={action} onChange={choose} isAdmin={isAdmin} />
      <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
        <Zap className="size-6 text-primary" aria-hidden="true" />
        Actions
      </h1>
      {action === null ? (
        <p className="text-muted-foreground">Sélectionnez une action dans le menu à gauche</p>
      ) : action === 'zerezuzor-create' ? (
        <div className="space-y-4">
          <header className="space-y-1">
            <h2 className="text-xl font-bold text-foreground">Nouvelle question ZerezUzor</h2>
            <p className="text-sm text-muted-foreground">
              Posez une question rapide à votre équipe pour prendre le pouls
            </p>
          </header>
          <FlashMoodForm key={formKey} onSent={() => setAction('zerezuzor-history')} />
        </div>
      ) : action === 'zerezuzor-history' ? (
        <History />
      ) : (
        <div className="space-y-6">
          <GameScheduleForm key={`${action}-${formKey}`} kind={action} />
          <WeeklyGameSchedules />
        </div>
      )}
    </div>
  );
}

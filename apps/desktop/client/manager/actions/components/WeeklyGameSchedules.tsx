import { Lightbulb, Music, Repeat } from 'lucide-react';
import { useState } from 'react';

import { errorMessage, useRequiredAuth, type OrgId } from '../../../core';
import {
  scheduleRecurrence,
  scheduleTheme,
  scheduleTitle,
  stopGameSchedule,
  useActiveGameSchedules,
  type GameSchedule,
} from '../../../activities';

type Stopping =
  { kind: 'closed' } | { kind: 'asking'; schedule: GameSchedule; busy: boolean; error?: string };

/** The organisation's weekly games, each with the button that stops it (after confirmation). */
export function WeeklyGameSchedules() {
  const { orgId } = useRequiredAuth();
  const schedules = useActiveGameSchedules();
  const [stopping, setStopping] = useState<Stopping>({ kind: 'closed' });
  const now = new Date();

  const stop = async (schedule: GameSchedule) => {
    setStopping({ kind: 'asking', schedule, busy: true });
    try {
      await stopGameSchedule(orgId as OrgId, schedule.id);
      setStopping({ kind: 'closed' });
    } catch (failure) {
      console.error('[WeeklyGameSchedules] stop failed:', failure);
      setStopping({
        kind: 'asking',
        schedule,
        busy: false,
        error: errorMessage(failure) || "Impossible d'arrêter ce jeu hebdomadaire. Réessayez.",
      });
    }
  };

  if (schedules.error) {
    return (
      <p role="alert" className="text-sm font-semibold text-red-600 dark:text-red-400">
        Impossible de charger les jeux hebdomadaires.
      </p>
    );
  }
  const list = schedules.data ?? [];
  if (list.length === 0) return null;
  return (
    <section aria-labelledby="weekly-games" className="space-y-3">
      <h2 id="weekly-games" className="text-lg font-bold text-foreground">
        Jeux hebdomadaires
      </h2>
      <ul className="space-y-2">
        {list.map((schedule) => {
          const quiz = schedule.gameType === 'livequiz';
          const Icon = quiz ? Lightbulb : Music;
          return (
            <li
              key={schedule.id}
              data-testid="weekly-game"
              className="flex items-center gap-3 rounded-2xl border border-border bg-card p-3"
            >
              <span
                className="flex size-9 shrink-0 items-center justify-center rounded-lg"
                style={{ backgroundColor: quiz ? '#6366F126' : '#EA580C26' }}
              >
                <Icon
                  className="size-5"
                  style={{ color: quiz ? '#6366F1' : '#EA580C' }}
                  aria-hidden="true"
                />
              </span>
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-semibold text-card-foreground">
                  {`${scheduleTitle(schedule)} — ${scheduleTheme(schedule)}`}
                </span>
                <span className="flex items-center gap-1 text-xs text-muted-foreground">
                  <Repeat className="size-3" aria-hidden="true" />
                  {scheduleRecurrence(schedule, now)}
                </span>
              </span>
              <button
                type="button"
                onClick={() => setStopping({ kind: 'asking', schedule, busy: false })}
                className="rounded-lg border border-border px-3 py-1.5 text-sm font-semibold text-red-600 hover:bg-accent dark:text-red-400"
              >
                Arrêter
              </button>
            </li>
          );
        })}
      </ul>
      {stopping.kind === 'asking' && (
        <div
          role="dialog"
          aria-modal="true"
          aria-labelledby="stop-weekly-title"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/50"
        >
          <div className="flex max-w-sm flex-col gap-3 rounded-2xl bg-card p-6 text-card-foreground">
            <h2 id="stop-weekly-title" className="font-bold">
              Arrêter ce jeu hebdomadaire ?
            </h2>
            <p className="text-sm">
              {`${scheduleTitle(stopping.schedule)} — ${scheduleTheme(stopping.schedule)}, ${scheduleRecurrence(stopping.schedule, now).toLowerCase()}. Les jeux déjà programmés restent prévus ; aucun nouveau jeu ne sera créé.`}
            </p>
            {stopping.error && (
              <p role="alert" className="text-sm font-semibold text-red-600 dark:text-red-400">
                {stopping.error}
              </p>
            )}
            <div className="flex justify-end gap-2">
              <button
                type="button"
                onClick={() => setStopping({ kind: 'closed' })}
                className="px-3 py-2 text-sm"
              >
                Annuler
              </button>
              <button
                type="button"
                disabled={stopping.busy}
                aria-busy={stopping.busy}
                onClick={() => void stop(stopping.schedule)}
                className="rounded-lg bg-red-600 px-3 py-2 text-sm font-semibold text-white"
              >
                Arrêter le jeu
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}

import { CheckCircle2, Lightbulb, Music } from 'lucide-react';
import { useState, type FormEvent } from 'react';

import { errorMessage, SwitchTrack, useRequiredAuth, type OrgId } from '../../../core';
import {
  createGame,
  defaultSchedule,
  generationLabel,
  MIN_PLAYER_CHOICES,
  QUESTION_COUNTS,
  QUIZ_THEMES,
  SCHEDULE_MUSIC_THEMES,
  scheduledMoment,
  watchGameGeneration,
  weeklyHint,
  type GameKind,
} from '../../../activities';

// Each kind's colour marks the form; its darker shade carries white text readably.
const LOOKS = {
  blindtest: {
    name: 'Blind Test',
    subtitle: 'Quiz musical en temps réel',
    themeLabel: 'Thème musical',
    themes: SCHEDULE_MUSIC_THEMES,
    color: '#EA580C',
    strong: '#C2410C',
    Icon: Music,
  },
  quiz: {
    name: 'Quiz',
    subtitle: 'Questions de culture générale',
    themeLabel: 'Thématique',
    themes: QUIZ_THEMES,
    color: '#6366F1',
    strong: '#4F46E5',
    Icon: Lightbulb,
  },
} as const;

type Phase =
  | { kind: 'editing'; message?: { text: string; tone: 'error' | 'info' } }
  | { kind: 'creating'; progress: number; step?: string }
  | { kind: 'created' };

function Choices<T extends string | number>({
  legend,
  options,
  value,
  onChange,
  color,
}: {
  legend: string;
  options: { value: T; label: string }[];
  value: T;
  onChange: (value: T) => void;
  color: string;
}) {
  return (
    <fieldset className="space-y-2">
      <legend className="text-sm font-semibold text-card-foreground">{legend}</legend>
      <div className="flex flex-wrap gap-2">
        {options.map((option) => {
          const selected = option.value === value;
          return (
            <button
              key={String(option.value)}
              type="button"
              aria-pressed={selected}
              onClick={() => onChange(option.value)}
              className="rounded-xl border px-3 py-1.5 text-sm font-semibold text-foreground transition-colors hover:bg-accent"
              style={
                selected
                  ? {
                      borderColor: color,
                      backgroundColor: `${color}1f`,
                      boxShadow: `0 0 0 1px ${color}`,
                    }
                  : undefined
              }
            >
              {option.label}
            </button>
          );
        })}
      </div>
    </fieldset>
  );
}

/** The administrator's form that schedules a blind test or a live quiz. */
export function GameScheduleForm({ kind }: { kind: GameKind }) {
  const look = LOOKS[kind];
  const { orgId } = useRequiredAuth();
  const [theme, setTheme] = useState<string>(look.themes[0]!.key);
  const [questionCount, setQuestionCount] = useState(5);
  const [date, setDate] = useState(() => defaultSchedule(new Date()).date);
  const [time, setTime] = useState(() => defaultSchedule(new Date()).time);
  const [minPlayers, setMinPlayers] = useState(8);
  const [autoStart, setAutoStart] = useState(true);
  const [weekly, setWeekly] = useState(false);
  const [phase, setPhase] = useState<Phase>({ kind: 'editing' });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (phase.kind !== 'editing') return;
    const moment = scheduledMoment(date, time, new Date());
    if ('error' in moment) {
      setPhase({ kind: 'editing', message: { text: moment.error, tone: 'error' } });
      return;
    }
    setPhase({ kind: 'creating', progress: 0 });
    let gameId: string;
    try {
      gameId = await createGame(orgId as OrgId, {
        kind,
        scheduledAt: moment.at,
        // A blind test names its theme by key, a quiz by label.
        theme: kind === 'quiz' ? (look.themes.find((t) => t.key === theme)?.label ?? theme) : theme,
        questionCount,
        autoStartEnabled: autoStart,
        minPlayers,
        weekly,
      });
    } catch (failure) {
      console.error('[GameScheduleForm] creation failed:', failure);
      const text = errorMessage(failure) || 'Erreur lors de la création';
      setPhase({ kind: 'editing', message: { text, tone: 'error' } });
      return;
    }
    const outcome = await watchGameGeneration(orgId as OrgId, gameId, (progress, step) =>
      setPhase({ kind: 'creating', progress, step }),
    );
    if (outcome.success) setPhase({ kind: 'created' });
    else if (outcome.status === 'timeout') {
      setPhase({
        kind: 'editing',
        message: {
          text: 'La génération prend plus de temps que prévu. Le jeu sera prêt sous peu.',
          tone: 'info',
        },
      });
    } else {
      setPhase({
        kind: 'editing',
        message: { text: 'Erreur lors de la génération. Réessayez.', tone: 'error' },
      });
    }
  };

  if (phase.kind === 'created') {
    return (
      <div
        role="status"
        className="flex flex-col items-center gap-2 rounded-2xl border border-border bg-card p-8 text-center"
      >
        <CheckCircle2 className="size-10 text-emerald-500" aria-hidden="true" />
        <p className="text-lg font-bold text-card-foreground">{`${look.name} programmé !`}</p>
        <p className="max-w-md text-sm text-muted-foreground">
          Vos collaborateurs recevront une notification pour s&apos;inscrire. Le jeu démarrera
          automatiquement à l&apos;heure prévue.
        </p>
        <button
          type="button"
          onClick={() => setPhase({ kind: 'editing' })}
          className="mt-2 rounded-xl px-4 py-2 text-sm font-semibold text-white"
          style={{ backgroundColor: look.strong }}
        >
          Créer un autre jeu
        </button>
      </div>
    );
  }

  const creating = phase.kind === 'creating';
  const message = phase.kind === 'editing' ? phase.message : undefined;
  const firstGame = date && time ? new Date(`${date}T${time}`) : null;
  return (
    <form
      onSubmit={(event) => void submit(event)}
      aria-label={`Créer un ${look.name}`}
      className="space-y-5 rounded-2xl border border-border bg-card p-6"
    >
      <header className="flex items-center gap-3">
        <span
          className="flex size-11 items-center justify-center rounded-xl"
          style={{ backgroundColor: `${look.color}26` }}
        >
          <look.Icon className="size-6" style={{ color: look.color }} aria-hidden="true" />
        </span>
        <div>
          <h2 className="text-xl font-bold text-foreground">{`Créer un ${look.name}`}</h2>
          <p className="text-sm text-muted-foreground">{look.subtitle}</p>
        </div>
      </header>
      <Choices
        legend={look.themeLabel}
        options={look.themes.map((t) => ({ value: t.key, label: t.label }))}
        value={theme}
        onChange={setTheme}
        color={look.color}
      />
      <Choices
        legend="Nombre de questions"
        options={QUESTION_COUNTS.map((n) => ({ value: n, label: String(n) }))}
        value={questionCount}
        onChange={setQuestionCount}
        color={look.color}
      />
      <fieldset className="space-y-2">
        <legend className="text-sm font-semibold text-card-foreground">Date et heure</legend>
        <div className="flex flex-wrap gap-3">
          <input
            type="date"
            aria-label="Date"
            value={date}
            onChange={(event) => setDate(event.target.value)}
            className="rounded-xl border border-input bg-background px-3 py-2 text-sm text-foreground"
          />
          <input
            type="time"
            aria-label="Heure"
            value={time}
            onChange={(event) => setTime(event.target.value)}
            className="rounded-xl border border-input bg-background px-3 py-2 text-sm text-foreground"
          />
        </div>
      </fieldset>
      <Choices
        legend="Joueurs minimum"
        options={MIN_PLAYER_CHOICES.map((n) => ({ value: n, label: String(n) }))}
        value={minPlayers}
        onChange={setMinPlayers}
        color={look.color}
      />
      <label className="flex cursor-pointer items-center justify-between gap-4 rounded-xl border border-border p-3">
        <span>
          <span className="block text-sm font-semibold text-foreground">Démarrage automatique</span>
          <span className="block text-xs text-muted-foreground">
            Le lobby s&apos;ouvre 5 min avant et le jeu démarre à l&apos;heure
          </span>
        </span>
        <input
          type="checkbox"
          role="switch"
          checked={autoStart}
          onChange={(event) => setAutoStart(event.target.checked)}
          className="peer sr-only"
        />
        <SwitchTrack on={autoStart} onColor={look.strong} />
      </label>
      <label className="flex cursor-pointer items-center justify-between gap-4 rounded-xl border border-border p-3">
        <span>
          <span className="block text-sm font-semibold text-foreground">
            Répéter chaque semaine
          </span>
          <span className="block text-xs text-muted-foreground">
            {weeklyHint(firstGame && !Number.isNaN(firstGame.getTime()) ? firstGame : null)}
          </span>
        </span>
        <input
          type="checkbox"
          role="switch"
          checked={weekly}
          onChange={(event) => setWeekly(event.target.checked)}
          className="peer sr-only"
        />
        <SwitchTrack on={weekly} onColor={look.strong} />
      </label>
      {message && (
        <p
          role={message.tone === 'error' ? 'alert' : 'status'}
          className={`text-sm font-semibold ${message.tone === 'error' ? 'text-red-600 dark:text-red-400' : 'text-foreground'}`}
        >
          {message.text}
        </p>
      )}
      <button
        type="submit"
        disabled={creating}
        aria-busy={creating}
        className="relative w-full overflow-hidden rounded-xl px-4 py-3 text-sm font-bold text-white"
        style={{ backgroundColor: creating ? '#3F3F46' : look.strong }}
      >
        {creating && (
          <span
            aria-hidden="true"
            className="absolute inset-y-0 left-0 transition-[width]"
            style={{ width: `${Math.min(100, phase.progress)}%`, backgroundColor: look.strong }}
          />
        )}
        <span className="relative">
          {creating ? generationLabel(phase.step, phase.progress) : `Programmer le ${look.name}`}
        </span>
      </button>
    </form>
  );
}

import { Clock, Lock } from 'lucide-react';
import { useEffect, useState } from 'react';

import {
  isRunning,
  meanTone,
  participation,
  ratingMean,
  shareTone,
  timeLeft,
  yesNoShares,
  type FlashMood,
  type ResultTone,
} from '../../../mood';

const TONE_CLASS: Record<ResultTone, string> = {
  good: 'text-emerald-400 light:text-emerald-700',
  warning: 'text-amber-300 light:text-amber-700',
  alert: 'text-red-400 light:text-red-700',
};

/** Now, refreshed every minute (for the time left of running polls). */
function useMinuteClock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The manager's history of flash moods with their results. */
export function FlashMoodResults({ polls }: { polls: readonly FlashMood[] }) {
  const now = useMinuteClock();
  return (
    <ul className="space-y-3" aria-label="Historique des questions flash">
      {polls.map((poll) => (
        <FlashMoodRow key={poll.id} poll={poll} now={now} />
      ))}
    </ul>
  );
}

function FlashMoodRow({ poll, now }: { poll: FlashMood; now: Date }) {
  const running = isRunning(poll, now);
  const rate = participation(poll);
  return (
    <li
      data-testid="flash-result"
      data-poll-id={poll.id}
      className="space-y-3 rounded-2xl border border-border bg-card p-5 text-card-foreground"
    >
      <div className="flex items-start justify-between gap-3">
        <p className="font-semibold">{poll.question}</p>
        <span
          className={`shrink-0 rounded-full px-2.5 py-0.5 text-xs font-semibold ${
            running
              ? 'bg-emerald-500/15 text-emerald-300 light:text-emerald-700'
              : 'bg-surface text-muted-foreground'
          }`}
        >
          {running ? 'En cours' : 'Terminé'}
        </span>
      </div>
      <div className="flex flex-wrap items-center gap-x-6 gap-y-2 text-sm">
        <span>
          <span className="font-bold">{`${rate}%`}</span>{' '}
          <span className="text-muted-foreground">{`de participation (${poll.responseCount}/${poll.targetCount})`}</span>
        </span>
        <Outcome poll={poll} />
        {running && (
          <span className="inline-flex items-center gap-1 text-muted-foreground">
            <Clock className="size-3.5" aria-hidden="true" />
            {timeLeft(poll.expiresAt, now)}
          </span>
        )}
      </div>
      <div className="h-1.5 overflow-hidden rounded-full bg-surface" aria-hidden="true">
        <div
          className="h-full rounded-full bg-primary"
          style={{ width: `${Math.min(rate, 100)}%` }}
        />
      </div>
    </li>
  );
}

function Outcome({ poll }: { poll: FlashMood }) {
  if (poll.isAnonymized) {
    return (
      <span className="inline-flex items-center gap-1 text-muted-foreground">
        <Lock className="size-3.5 text-amber-400" aria-hidden="true" />
        Données anonymisées (moins de 5 personnes interrogées)
      </span>
    );
  }
  if (poll.questionType === 'rating') {
    const mean = ratingMean(poll);
    if (mean === null) return <span className="text-muted-foreground">Pas encore de note</span>;
    return (
      <span className={`font-bold ${TONE_CLASS[meanTone(mean)]}`}>{`${mean.toFixed(1)}/5`}</span>
    );
  }
  if (poll.responseCount === 0)
    return <span className="text-muted-foreground">Pas encore de réponse</span>;
  const shares = yesNoShares(poll);
  return (
    <span className="space-x-3">
      <span
        className={`font-bold ${TONE_CLASS[shareTone(shares.yes)]}`}
      >{`${shares.yes}% Oui`}</span>
      <span className="text-muted-foreground">{`${shares.no}% Non`}</span>
    </span>
  );
}

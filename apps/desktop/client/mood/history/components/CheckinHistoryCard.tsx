import { format } from 'date-fns';
import { fr } from 'date-fns/locale';

import { CATEGORY_LABELS, isCategoryKey } from '../../checkin/services/categories';
import type { Checkin } from '../../checkin/services/checkinModel';
import { formatScore } from '../../checkin/services/resultRules';
import { formatWeekKey } from '../../checkin/services/week';
import { HISTORY_TONE_COLOURS, historyTone } from '../services/historyTone';

const AWAY_BADGES: Record<string, string> = { on_leave: 'En conge', sick: 'Arret maladie' };

/** The first word of a dimension's label ("Clarte & Autonomie" → "Clarte"); the key when unknown. */
export function shortDimensionLabel(key: string): string {
  return isCategoryKey(key) ? CATEGORY_LABELS[key].split(' ')[0]! : key;
}

/** One week of the history. */
export function CheckinHistoryCard({ checkin }: { checkin: Checkin }) {
  const scoreTone = checkin.score === undefined ? undefined : historyTone(checkin.score);
  const tint = scoreTone && HISTORY_TONE_COLOURS[scoreTone];
  const badge = checkin.status === 'working' ? null : (AWAY_BADGES[checkin.status] ?? 'En poste');
  const answers = Object.entries(checkin.answers ?? {});

  return (
    <article
      data-tone={scoreTone ?? 'none'}
      className="space-y-4 rounded-xl border border-border bg-card p-5"
      style={tint ? { borderColor: `${tint}66`, backgroundColor: `${tint}14` } : undefined}
    >
      <header className="flex items-start justify-between gap-3">
        <div className="space-y-1">
          <h2 className="font-semibold text-card-foreground">{formatWeekKey(checkin.weekKey)}</h2>
          {badge && (
            <span className="inline-block rounded-full bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-500">
              {badge}
            </span>
          )}
        </div>
        {checkin.score !== undefined && tint && (
          <span
            data-testid="history-score"
            className="text-2xl font-bold tabular-nums"
            style={{ color: tint }}
          >
            {formatScore(checkin.score)}
          </span>
        )}
      </header>
      {answers.length > 0 && (
        <dl className="flex justify-between gap-2 text-center">
          {answers.map(([key, value]) => (
            <div key={key} className="flex min-w-0 flex-1 flex-col items-center">
              <dt className="truncate text-xs text-muted-foreground">{shortDimensionLabel(key)}</dt>
              <dd
                className="font-semibold tabular-nums"
                style={{ color: HISTORY_TONE_COLOURS[historyTone(value)] }}
              >
                {value}
              </dd>
            </div>
          ))}
        </dl>
      )}
      <p className="text-xs text-muted-foreground">
        {format(checkin.submittedAt, 'd MMMM yyyy', { locale: fr })}
      </p>
    </article>
  );
}

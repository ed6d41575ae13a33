import { format } from 'date-fns';
import { fr } from 'date-fns/locale';
import type { CSSProperties } from 'react';

import { CATEGORY_LABELS, isCategoryKey } from '../../checkin/services/categories';
import type { Checkin } from '../../checkin/services/checkinModel';
import { formatScore } from '../../checkin/services/resultRules';
import { formatWeekKey } from '../../checkin/services/week';
import {
  HISTORY_TONE_COLOURS,
  HISTORY_TONE_TEXT_LIGHT,
  historyTone,
  type HistoryTone,
} from '../services/historyTone';

/** Text in a tone's colour: bright on the dark theme, darker on the light one. */
const toneText = (tone: HistoryTone) =>
  ({
    '--tone': HISTORY_TONE_COLOURS[tone],
    '--tone-light': HISTORY_TONE_TEXT_LIGHT[tone],
  }) as CSSProperties;
const TONE_TEXT_CLASS = 'text-[var(--tone)] light:text-[var(--tone-light)]';

/** Badge of a week that was not a plain working week, in the colours of the check-in's choices. */
function statusBadge(status: string): { label: string; colour: string } | null {
  if (status === 'working') return null;
  if (status === 'on_leave') return { label: 'En conge', colour: '#F59E0B' };
  if (status === 'sick') return { label: 'Arret maladie', colour: '#22C55E' };
  return { label: 'En poste', colour: '#6366F1' };
}

/** The first word of a dimension's label ("Clarte & Autonomie" → "Clarte"); the key when unknown. */
export function shortDimensionLabel(key: string): string {
  return isCategoryKey(key) ? CATEGORY_LABELS[key].split(' ')[0]! : key;
}

/** One week of the history. */
export function CheckinHistoryCard({ checkin }: { checkin: Checkin }) {
  const scoreTone = checkin.score === undefined ? undefined : historyTone(checkin.score);
  const tint = scoreTone && HISTORY_TONE_COLOURS[scoreTone];
  const badge = statusBadge(checkin.status);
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
            <span
              className="inline-block rounded-full border px-2 py-0.5 text-xs font-medium text-foreground"
              style={{ backgroundColor: `${badge.colour}26`, borderColor: badge.colour }}
            >
              {badge.label}
            </span>
          )}
        </div>
        {checkin.score !== undefined && tint && (
          <span
            data-testid="history-score"
            className={`text-2xl font-bold tabular-nums ${TONE_TEXT_CLASS}`}
            style={toneText(scoreTone!)}
          >
            {formatScore(checkin.score)}
          </span>
        )}
      </header>
      {answers.length > 0 && (
        <dl className="grid grid-cols-[repeat(auto-fit,minmax(5.5rem,1fr))] gap-x-1 gap-y-2 text-center">
          {answers.map(([key, value]) => (
            <div key={key} className="min-w-0">
              <dt className="text-[11px] text-muted-foreground light:text-gray-700">
                {shortDimensionLabel(key)}
              </dt>
              <dd
                className={`font-semibold tabular-nums ${TONE_TEXT_CLASS}`}
                style={toneText(historyTone(value))}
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

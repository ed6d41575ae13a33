import { HeartPulse, Palmtree } from 'lucide-react';

import { ProgressRing } from '../../../core';
import { ON_LEAVE_COLOUR, SICK_COLOUR } from '../services/dimensions';
import { deltaChip, formatMoodValue } from '../services/moodSeries';

const SIZE = 120;
const RADIUS = 52;
const STROKE = 6;

export type AwayStatus = 'on_leave' | 'sick' | null;

interface MoodRingProps {
  /** The global average of the latest week with a value; null shows "—". */
  value: number | null;
  colour: string;
  away: AwayStatus;
}

/** The ring of the week's global mood, out of 5. */
export function MoodRing({ value, colour, away }: MoodRingProps) {
  const ringColour = away === 'on_leave' ? ON_LEAVE_COLOUR : away === 'sick' ? SICK_COLOUR : colour;
  const label =
    away === 'on_leave'
      ? 'En congé'
      : away === 'sick'
        ? 'En arrêt'
        : value === null
          ? 'Pas encore de mood'
          : `Mood ${formatMoodValue(value)} sur 5`;
  return (
    <ProgressRing
      size={SIZE}
      radius={RADIUS}
      stroke={STROKE}
      fraction={(value ?? 0) / 5}
      color={ringColour}
      trackClassName="stroke-border"
      fillStyle={{
        transition: 'stroke-dasharray 0.8s ease',
        filter: `drop-shadow(0 0 6px ${ringColour}66)`,
      }}
      role="img"
      aria-label={label}
      data-testid="mood-ring"
      data-colour={ringColour}
    >
      {away === 'on_leave' && (
        <>
          <Palmtree className="size-7" style={{ color: ON_LEAVE_COLOUR }} />
          <span className="text-xs font-semibold text-foreground">En congé</span>
        </>
      )}
      {away === 'sick' && (
        <>
          <HeartPulse className="size-7" style={{ color: SICK_COLOUR }} />
          <span className="text-xs font-semibold text-foreground">En arrêt</span>
        </>
      )}
      {away === null && (
        <>
          <span data-testid="mood-ring-value" className="text-3xl font-bold text-foreground">
            {value === null ? '—' : formatMoodValue(value)}
          </span>
          <span className="text-xs text-muted-foreground">sur 5</span>
        </>
      )}
    </ProgressRing>
  );
}

/** The chip under the ring: away this week, or the change since last week. */
export function MoodChangeChip({ delta, away }: { delta: number | null; away: AwayStatus }) {
  if (away) {
    const onLeave = away === 'on_leave';
    const Icon = onLeave ? Palmtree : HeartPulse;
    return (
      <span
        data-testid="mood-change"
        className="inline-flex items-center gap-1 rounded-full bg-surface px-3 py-1 text-xs font-semibold text-foreground"
      >
        <Icon
          className="size-3.5"
          style={{ color: onLeave ? ON_LEAVE_COLOUR : SICK_COLOUR }}
          aria-hidden="true"
        />
        {onLeave ? ' En congé cette semaine' : ' En arrêt cette semaine'}
      </span>
    );
  }
  const chip = deltaChip(delta);
  const tone =
    chip.tone === 'up'
      ? 'bg-emerald-500/15 text-emerald-300 light:text-emerald-700'
      : chip.tone === 'down'
        ? 'bg-red-500/15 text-red-300 light:text-red-700'
        : 'bg-surface text-muted-foreground';
  return (
    <span
      data-testid="mood-change"
      data-tone={chip.tone}
      className={`rounded-full px-3 py-1 text-xs font-semibold ${tone}`}
    >
      {chip.text}
    </span>
  );
}

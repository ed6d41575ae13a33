import { useId } from 'react';

import { ProgressRing } from '../../../core';
import { formatScore, scoreColours } from '../services/resultRules';

const SIZE = 144;
const STROKE = 12;
const RADIUS = (SIZE - STROKE) / 2;

/** A ring filled in proportion to the mean out of 5, with the mean in its centre. */
export function ScoreRing({ mean }: { mean: number }) {
  const gradientId = useId();
  const { color, to } = scoreColours(mean);
  return (
    <ProgressRing
      size={SIZE}
      radius={RADIUS}
      stroke={STROKE}
      fraction={mean / 5}
      color={`url(#${gradientId})`}
      trackClassName="stroke-muted"
      fillTestId="score-ring-fill"
      defs={
        <linearGradient id={gradientId} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0%" stopColor={color} />
          <stop offset="100%" stopColor={to} />
        </linearGradient>
      }
      className="mx-auto"
      centerClassName="flex items-center justify-center"
      role="img"
      aria-label={`Score ${formatScore(mean)} sur 5`}
    >
      <span className="flex items-baseline">
        <span className="text-4xl font-bold" style={{ color }}>
          {formatScore(mean)}
        </span>
        <span className="text-lg text-muted-foreground">/5</span>
      </span>
    </ProgressRing>
  );
}

import { useId } from 'react';

import { formatScore, scoreColours } from '../services/resultRules';

const SIZE = 144;
const STROKE = 12;
const RADIUS = (SIZE - STROKE) / 2;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

/** A ring filled in proportion to the mean out of 5, with the mean in its centre. */
export function ScoreRing({ mean }: { mean: number }) {
  const gradientId = useId();
  const { color, to } = scoreColours(mean);
  const filled = Math.min(Math.max(mean / 5, 0), 1) * CIRCUMFERENCE;
  return (
    <div
      className="relative mx-auto"
      style={{ width: SIZE, height: SIZE }}
      role="img"
      aria-label={`Score ${formatScore(mean)} sur 5`}
    >
      <svg width={SIZE} height={SIZE} className="-rotate-90" aria-hidden="true">
        <defs>
          <linearGradient id={gradientId} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stopColor={color} />
            <stop offset="100%" stopColor={to} />
          </linearGradient>
        </defs>
        <circle
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          strokeWidth={STROKE}
          className="stroke-muted"
        />
        <circle
          data-testid="score-ring-fill"
          cx={SIZE / 2}
          cy={SIZE / 2}
          r={RADIUS}
          fill="none"
          stroke={`url(#${gradientId})`}
          strokeWidth={STROKE}
          strokeLinecap="round"
          strokeDasharray={`${filled} ${CIRCUMFERENCE}`}
        />
      </svg>
      <div className="absolute inset-0 flex items-center justify-center" aria-hidden="true">
        <span className="flex items-baseline">
          <span className="text-4xl font-bold" style={{ color }}>
            {formatScore(mean)}
          </span>
          <span className="text-lg text-muted-foreground">/5</span>
        </span>
      </div>
    </div>
  );
}

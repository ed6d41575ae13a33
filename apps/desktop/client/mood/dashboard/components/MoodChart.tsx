import { useId } from 'react';

import {
  BOTTOM,
  CHART_HEIGHT,
  CHART_WIDTH,
  curvePath,
  dateLabel,
  LEFT,
  labelledIndices,
  placePoints,
  RIGHT,
  valueY,
} from '../services/moodChart';
import { ON_LEAVE_COLOUR, SICK_COLOUR } from '../services/dimensions';
import { formatMoodValue, type WeeklyPoint } from '../services/moodSeries';

const GUIDE_VALUES = [1, 2, 3, 4, 5];

/** The weekly curve of the selected series, hand-drawn. */
export function MoodChart({ points, colour }: { points: readonly WeeklyPoint[]; colour: string }) {
  const gradientId = useId();
  const placed = placePoints(points);
  if (placed.length < 2) {
    return (
      <div className="flex h-[200px] items-center justify-center text-sm text-muted-foreground">
        Pas assez de donnees pour le graphique
      </div>
    );
  }
  const path = curvePath(placed);
  const last = placed.at(-1)!;
  const area = `${path} L ${last.x} ${BOTTOM} L ${placed[0]!.x} ${BOTTOM} Z`;
  return (
    <svg
      data-testid="mood-chart"
      viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
      className="h-[200px] w-full"
      preserveAspectRatio="none"
      role="img"
      aria-label={`Évolution sur ${placed.length} semaines`}
    >
      <defs>
        <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor={colour} stopOpacity={0.3} />
          <stop offset="100%" stopColor={colour} stopOpacity={0} />
        </linearGradient>
      </defs>
      {GUIDE_VALUES.map((value) => (
        <g key={value}>
          <line
            x1={LEFT}
            x2={RIGHT}
            y1={valueY(value)}
            y2={valueY(value)}
            className="stroke-border"
            strokeWidth={1}
          />
          <text
            x={22}
            y={valueY(value) + 4}
            textAnchor="end"
            fontSize={11}
            className="fill-muted-foreground"
          >
            {value}
          </text>
        </g>
      ))}
      <path d={area} fill={`url(#${gradientId})`} />
      <path
        d={path}
        fill="none"
        stroke={colour}
        strokeWidth={3}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      {placed.map((point, i) => {
        const isLast = i === placed.length - 1;
        const away =
          point.status === 'on_leave'
            ? { colour: ON_LEAVE_COLOUR, label: '☀' }
            : point.status === 'sick'
              ? { colour: SICK_COLOUR, label: '♡' }
              : null;
        const labelY = point.y > 48 ? point.y - 14 : point.y + 20;
        return (
          <g
            key={point.weekStart}
            data-testid="mood-chart-point"
            data-status={point.status ?? 'working'}
            opacity={away ? 0.5 : 1}
          >
            <circle
              cx={point.x}
              cy={point.y}
              r={isLast ? 7 : 5}
              fill={away?.colour ?? colour}
              stroke={isLast ? 'white' : 'none'}
              strokeWidth={isLast ? 2.5 : 0}
            />
            <text
              x={point.x}
              y={labelY}
              textAnchor="middle"
              fontSize={12}
              fontWeight="bold"
              className={away ? undefined : 'fill-foreground'}
              fill={away?.colour}
            >
              {away?.label ?? formatMoodValue(point.avg)}
            </text>
          </g>
        );
      })}
      {labelledIndices(placed.length).map((i) => (
        <text
          key={i}
          x={placed[i]!.x}
          y={218}
          textAnchor="middle"
          fontSize={11}
          className="fill-muted-foreground"
        >
          {dateLabel(placed[i]!.weekStart)}
        </text>
      ))}
    </svg>
  );
}

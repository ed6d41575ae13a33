import type { CSSProperties, HTMLAttributes, ReactNode } from 'react';

interface ProgressRingProps extends HTMLAttributes<HTMLDivElement> {
  size: number;
  radius: number;
  stroke: number;
  /** How much of the ring is filled, from 0 to 1 (clamped). */
  fraction: number;
  /** The filled arc's stroke: a colour or a `url(#gradient)` drawn in `defs`. */
  color: string;
  trackClassName?: string;
  fillStyle?: CSSProperties;
  fillTestId?: string;
  defs?: ReactNode;
  centerClassName?: string;
  /** What the ring's centre shows. */
  children: ReactNode;
}

/**
 * A ring filled clockwise from the top, with content in its centre. A ring given `role="img"`
 * carries its own label, so its centre is hidden from assistive technologies.
 */
export function ProgressRing({
  size,
  radius,
  stroke,
  fraction,
  color,
  trackClassName = 'stroke-surface',
  fillStyle,
  fillTestId,
  defs,
  centerClassName = 'flex flex-col items-center justify-center',
  className = '',
  style,
  children,
  ...rest
}: ProgressRingProps) {
  const circumference = 2 * Math.PI * radius;
  const filled = Math.min(1, Math.max(0, fraction)) * circumference;
  const centre = size / 2;
  return (
    <div
      className={`relative ${className}`}
      style={{ width: size, height: size, ...style }}
      {...rest}
    >
      <svg width={size} height={size} className="-rotate-90" aria-hidden="true">
        {defs && <defs>{defs}</defs>}
        <circle
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          strokeWidth={stroke}
          className={trackClassName}
        />
        <circle
          data-testid={fillTestId}
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          stroke={color}
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeDasharray={`${filled} ${circumference}`}
          style={fillStyle}
        />
      </svg>
      <div
        className={`absolute inset-0 ${centerClassName}`}
        aria-hidden={rest.role === 'img' ? true : undefined}
      >
        {children}
      </div>
    </div>
  );
}

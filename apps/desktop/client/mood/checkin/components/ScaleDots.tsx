import { SCALE_COLOURS } from './checkinContent';

interface ScaleDotsProps {
  /** Dots 1..filled take their value's colour; the rest stay neutral. */
  filled: number;
  /** The dot drawn larger (the option's own value). */
  emphasised?: number;
  /** Drawn on a light tint (a selected option), whatever the theme. */
  onLight?: boolean;
}

export function ScaleDots({ filled, emphasised, onLight = false }: ScaleDotsProps) {
  return (
    <span className="flex items-center gap-1" aria-hidden="true">
      {SCALE_COLOURS.map((colour, index) => {
        const value = index + 1;
        const large = value === emphasised;
        const lit = value <= filled;
        return (
          <span
            key={colour}
            className={`rounded-full ${large ? 'size-3' : 'size-2'} ${lit || onLight ? '' : 'bg-muted-foreground/30'}`}
            style={
              lit
                ? { backgroundColor: colour }
                : onLight
                  ? { backgroundColor: '#D1D5DB' }
                  : undefined
            }
          />
        );
      })}
    </span>
  );
}

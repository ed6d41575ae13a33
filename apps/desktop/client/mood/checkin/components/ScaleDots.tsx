import { SCALE_COLOURS } from './checkinContent';

interface ScaleDotsProps {
  /** Dots 1..filled take their value's colour; the rest stay neutral. */
  filled: number;
  /** The dot drawn larger (the option's own value). */
  emphasised?: number;
}

export function ScaleDots({ filled, emphasised }: ScaleDotsProps) {
  return (
    <span className="flex items-center gap-1" aria-hidden="true">
      {SCALE_COLOURS.map((colour, index) => {
        const value = index + 1;
        const large = value === emphasised;
        return (
          <span
            key={colour}
            className={`rounded-full ${large ? 'size-3' : 'size-2'} ${value <= filled ? '' : 'bg-muted-foreground/30'}`}
            style={value <= filled ? { backgroundColor: colour } : undefined}
          />
        );
      })}
    </span>
  );
}

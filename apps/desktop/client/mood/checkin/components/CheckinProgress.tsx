import { STEP_COUNT } from './checkinContent';

/** "n of 6" progress through the check-in. */
export function CheckinProgress({ current }: { current: number }) {
  return (
    <div className="flex items-center gap-3">
      <div
        role="progressbar"
        aria-label={`Étape ${current} sur ${STEP_COUNT}`}
        aria-valuemin={1}
        aria-valuemax={STEP_COUNT}
        aria-valuenow={current}
        className="h-2 flex-1 overflow-hidden rounded-full bg-surface"
      >
        <div
          className="h-full rounded-full bg-primary transition-[width] duration-300"
          style={{ width: `${(current / STEP_COUNT) * 100}%` }}
        />
      </div>
      <span className="text-xs tabular-nums text-muted-foreground">
        {current}/{STEP_COUNT}
      </span>
    </div>
  );
}

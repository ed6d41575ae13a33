import { Briefcase, HeartPulse, Palmtree, type LucideIcon } from 'lucide-react';

import type { CheckinStatus } from '../services/checkinModel';
import { SITUATIONS } from './checkinContent';
import { CheckinProgress } from './CheckinProgress';
import { HonestyLine, StepHint, SubmitError } from './StepMessages';
import { useFocusOnMount } from './useFocusOnMount';

const ICONS: Record<CheckinStatus, LucideIcon> = {
  working: Briefcase,
  on_leave: Palmtree,
  sick: HeartPulse,
};

interface SituationStepProps {
  onChoose: (status: CheckinStatus) => void;
  disabled: boolean;
  error: string | null;
  /** True when coming back from the first question: focus then moves to the title. */
  focusTitle: boolean;
}

/** Step 0: working this week, on leave, or sick. */
export function SituationStep({ onChoose, disabled, error, focusTitle }: SituationStepProps) {
  const titleRef = useFocusOnMount<HTMLHeadingElement>(focusTitle);
  return (
    <section className="space-y-6" aria-labelledby="checkin-situation-title">
      <CheckinProgress current={1} />
      <div className="space-y-2 text-center">
        <h1
          ref={titleRef}
          tabIndex={-1}
          id="checkin-situation-title"
          className="text-2xl font-bold text-foreground focus:outline-none"
        >
          Comment se passe ta semaine ?
        </h1>
        <HonestyLine />
      </div>
      <div className="grid gap-3">
        {SITUATIONS.map((situation) => {
          const Icon = ICONS[situation.value];
          return (
            <button
              key={situation.value}
              type="button"
              disabled={disabled}
              onClick={() => onChoose(situation.value)}
              aria-label={situation.label}
              aria-describedby={`checkin-situation-${situation.value}`}
              className="flex items-center gap-4 rounded-xl border-2 border-border bg-card p-4 text-left transition hover:-translate-y-0.5 hover:shadow-md focus-visible:outline-2 disabled:cursor-wait disabled:opacity-60"
              style={{ borderColor: `${situation.colour}55` }}
            >
              <span
                className="flex size-12 shrink-0 items-center justify-center rounded-xl"
                style={{ backgroundColor: `${situation.colour}1F`, color: situation.colour }}
                aria-hidden="true"
              >
                <Icon className="size-6" />
              </span>
              <span className="flex flex-col">
                <span className="font-semibold text-card-foreground">{situation.label}</span>
                <span
                  id={`checkin-situation-${situation.value}`}
                  className="text-sm text-muted-foreground"
                >
                  {situation.description}
                </span>
              </span>
            </button>
          );
        })}
      </div>
      <SubmitError message={error} />
      <StepHint>Sélectionnez votre situation</StepHint>
    </section>
  );
}

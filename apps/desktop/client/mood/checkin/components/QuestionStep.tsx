import { ArrowLeft } from 'lucide-react';

import { CATEGORY_LABELS } from '../services/categories';
import { QUESTIONS, SCALE_COLOURS, SCALE_TINTS } from './checkinContent';
import { CheckinProgress } from './CheckinProgress';
import { ScaleDots } from './ScaleDots';
import { HonestyLine, StepHint, SubmitError } from './StepMessages';
import { useFocusOnMount } from './useFocusOnMount';

interface QuestionStepProps {
  /** 1 to 5. */
  number: number;
  /** The answer already chosen, if any. */
  value: number | undefined;
  onChoose: (value: number) => void;
  onBack: () => void;
  disabled: boolean;
  error: string | null;
}

/** Steps 1–5: one question answered on a scale of 1 to 5. */
export function QuestionStep({
  number,
  value,
  onChoose,
  onBack,
  disabled,
  error,
}: QuestionStepProps) {
  const question = QUESTIONS[number - 1]!;
  const titleId = `checkin-question-${question.key}`;
  const titleRef = useFocusOnMount<HTMLHeadingElement>();
  return (
    <section className="space-y-6" aria-labelledby={titleId}>
      <div className="flex items-center gap-3">
        <button
          type="button"
          onClick={onBack}
          disabled={disabled}
          aria-label="Étape précédente"
          className="rounded-lg p-2 text-muted-foreground transition hover:bg-accent hover:text-foreground disabled:opacity-50"
        >
          <ArrowLeft className="size-5" aria-hidden="true" />
        </button>
        <div className="flex-1">
          <CheckinProgress current={number + 1} />
        </div>
      </div>
      <div className="space-y-2 text-center">
        <span
          className="inline-block rounded-full px-3 py-1 text-xs font-semibold"
          style={{ backgroundColor: `${question.colour}1F`, color: question.colour }}
        >
          {CATEGORY_LABELS[question.key]}
        </span>
        <h1
          ref={titleRef}
          tabIndex={-1}
          id={titleId}
          className="text-2xl font-bold text-foreground focus:outline-none"
        >
          {question.title}
        </h1>
        <HonestyLine />
      </div>
      <div className="flex items-center justify-center gap-3 text-xs text-muted-foreground">
        <span>Négatif</span>
        <ScaleDots filled={5} />
        <span>Positif</span>
      </div>
      <div className="grid gap-2" role="group" aria-labelledby={titleId}>
        {question.options.map((label, index) => {
          const optionValue = index + 1;
          const selected = value === optionValue;
          return (
            <button
              key={label}
              type="button"
              aria-pressed={selected}
              disabled={disabled}
              onClick={() => onChoose(optionValue)}
              className={`flex items-center justify-between rounded-xl border-2 bg-card px-4 py-3 text-left font-medium transition hover:-translate-y-0.5 disabled:cursor-wait disabled:opacity-60 ${selected ? '' : 'border-border text-card-foreground'}`}
              style={
                selected
                  ? {
                      borderColor: SCALE_COLOURS[index],
                      backgroundColor: SCALE_TINTS[index],
                      color: '#111827',
                    }
                  : undefined
              }
            >
              <span>{label}</span>
              <ScaleDots filled={optionValue} emphasised={optionValue} onLight={selected} />
            </button>
          );
        })}
      </div>
      <SubmitError message={error} />
      <StepHint>Sélectionnez une réponse pour continuer</StepHint>
    </section>
  );
}

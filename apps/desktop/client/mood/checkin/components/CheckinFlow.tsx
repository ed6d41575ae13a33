import { useEffect, useRef, useState } from 'react';

import type { CheckinStatusState } from '../hooks/useCheckinStatus';
import type { UseCheckinResult } from '../hooks/useCheckin';
import { CATEGORY_KEYS, type CheckinAnswers } from '../services/categories';
import { computeScore, type CheckinStatus } from '../services/checkinModel';
import { AwayResult } from './AwayResult';
import { DEFAULT_ANSWER, NEXT_QUESTION_DELAY_MS, QUESTIONS, RESULT_STEP } from './checkinContent';
import { QuestionStep } from './QuestionStep';
import { SituationStep } from './SituationStep';
import { AlreadyDoneCard, CheckinSkeleton, StatusUnknownCard } from './StatusCards';
import { WorkingResult } from './WorkingResult';

export type CheckinFlowStatus = Pick<
  CheckinStatusState,
  | 'isLoading'
  | 'isOrgReady'
  | 'hasCheckedInThisWeek'
  | 'existingCheckin'
  | 'weekLabel'
  | 'error'
  | 'refresh'
>;

export type CheckinFlowSubmission = Pick<
  UseCheckinResult,
  'isSubmitting' | 'error' | 'submitCheckin'
>;

interface CheckinFlowProps {
  status: CheckinFlowStatus;
  submission: CheckinFlowSubmission;
}

type Outcome =
  | { kind: 'away'; status: 'on_leave' | 'sick' }
  | { kind: 'working'; mean: number; answers: CheckinAnswers };

/** The six steps of the weekly check-in: situation, five questions, result. */
export function CheckinFlow({ status, submission }: CheckinFlowProps) {
  const [step, setStep] = useState(0);
  const [answers, setAnswers] = useState<Partial<CheckinAnswers>>({});
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [cameBack, setCameBack] = useState(false);
  const advanceTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(advanceTimer.current), []);

  // The result stays on screen even though the live status now reads "done".
  if (step === RESULT_STEP && outcome) {
    return outcome.kind === 'away' ? (
      <AwayResult status={outcome.status} />
    ) : (
      <PageColumn>
        <WorkingResult mean={outcome.mean} answers={outcome.answers} />
      </PageColumn>
    );
  }
  if (status.isLoading || !status.isOrgReady) {
    return (
      <PageColumn>
        <CheckinSkeleton />
      </PageColumn>
    );
  }
  if (status.error && !status.existingCheckin) {
    return (
      <PageColumn>
        <StatusUnknownCard onRetry={status.refresh} />
      </PageColumn>
    );
  }
  if (status.hasCheckedInThisWeek) {
    return (
      <PageColumn>
        <AlreadyDoneCard weekLabel={status.weekLabel} score={status.existingCheckin?.score} />
      </PageColumn>
    );
  }

  const errorMessage = submission.error?.message ?? null;

  const chooseSituation = async (situation: CheckinStatus) => {
    if (situation === 'working') {
      setStep(1);
      return;
    }
    const result = await submission.submitCheckin(undefined, situation);
    if (result) {
      setOutcome({ kind: 'away', status: situation });
      setStep(RESULT_STEP);
    }
  };

  const chooseAnswer = async (value: number) => {
    const key = QUESTIONS[step - 1]!.key;
    const chosen = { ...answers, [key]: value };
    setAnswers(chosen);
    clearTimeout(advanceTimer.current);
    if (step < QUESTIONS.length) {
      const next = step + 1;
      advanceTimer.current = setTimeout(() => setStep(next), NEXT_QUESTION_DELAY_MS);
      return;
    }
    const complete = Object.fromEntries(
      CATEGORY_KEYS.map((dimension) => [dimension, chosen[dimension] ?? DEFAULT_ANSWER]),
    ) as CheckinAnswers;
    const result = await submission.submitCheckin(complete, 'working');
    if (result) {
      setOutcome({ kind: 'working', mean: computeScore(complete), answers: complete });
      setStep(RESULT_STEP);
    }
  };

  const goBack = () => {
    clearTimeout(advanceTimer.current);
    setCameBack(true);
    setStep((current) => Math.max(current - 1, 0));
  };

  return (
    <PageColumn>
      {step === 0 ? (
        <SituationStep
          onChoose={chooseSituation}
          disabled={submission.isSubmitting}
          error={errorMessage}
          focusTitle={cameBack}
        />
      ) : (
        <QuestionStep
          key={step}
          number={step}
          value={answers[QUESTIONS[step - 1]!.key]}
          onChoose={chooseAnswer}
          onBack={goBack}
          disabled={submission.isSubmitting}
          error={errorMessage}
        />
      )}
    </PageColumn>
  );
}

function PageColumn({ children }: { children: React.ReactNode }) {
  return <div className="mx-auto w-full max-w-xl px-4 py-8">{children}</div>;
}

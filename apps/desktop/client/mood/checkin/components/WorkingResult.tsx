import { CATEGORY_KEYS, CATEGORY_LABELS, type CheckinAnswers } from '../services/categories';
import { CHECKIN_REWARD, scoreColours, scoreVerdict } from '../services/resultRules';
import { CloseButton } from './CloseButton';
import { ResultBadges } from './ResultBadges';
import { ScoreRing } from './ScoreRing';
import { useFocusOnMount } from './useFocusOnMount';

interface WorkingResultProps {
  mean: number;
  answers: CheckinAnswers;
}

/** Result of a working week: the mean, its verdict and each dimension's answer. */
export function WorkingResult({ mean, answers }: WorkingResultProps) {
  const verdictRef = useFocusOnMount<HTMLHeadingElement>();
  return (
    <section
      className="space-y-6 rounded-2xl border border-border bg-card p-8 text-center shadow-xl"
      aria-labelledby="checkin-verdict"
    >
      <ResultBadges reward={CHECKIN_REWARD.working} />
      <ScoreRing mean={mean} />
      <h1
        ref={verdictRef}
        tabIndex={-1}
        id="checkin-verdict"
        className="text-2xl font-bold focus:outline-none"
        style={{ color: scoreColours(mean).color }}
      >
        {scoreVerdict(mean)}
      </h1>
      <div className="space-y-3 text-left">
        <h2 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">
          Vos scores
        </h2>
        <dl className="divide-y divide-border rounded-xl border border-border">
          {CATEGORY_KEYS.map((key) => (
            <div key={key} className="flex items-center justify-between px-4 py-2 text-sm">
              <dt className="text-card-foreground">{CATEGORY_LABELS[key]}</dt>
              <dd className="font-semibold tabular-nums text-card-foreground">{answers[key]}</dd>
            </div>
          ))}
        </dl>
      </div>
      <CloseButton />
    </section>
  );
}

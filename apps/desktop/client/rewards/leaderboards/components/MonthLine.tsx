import { ChevronLeft, ChevronRight } from 'lucide-react';

import { formatMonthName, getCurrentMonth, shiftMonth } from '../services/months';

/** The month shown, with arrows to the previous month and (until the current one) the next. */
export function MonthLine({
  month,
  onChange,
}: {
  month: string;
  onChange: (month: string) => void;
}) {
  const isCurrent = month >= getCurrentMonth();
  const arrow =
    'flex size-7 items-center justify-center rounded-lg text-zinc-600 dark:text-muted-foreground hover:bg-muted disabled:opacity-40 disabled:hover:bg-transparent';
  return (
    <div className="flex items-center justify-between gap-2 py-1">
      <button
        type="button"
        className={arrow}
        aria-label="Mois précédent"
        onClick={() => onChange(shiftMonth(month, -1))}
      >
        <ChevronLeft className="size-4" aria-hidden />
      </button>
      <span className="text-sm font-semibold text-foreground" data-testid="leaderboard-month">
        {formatMonthName(month)}
      </span>
      <button
        type="button"
        className={arrow}
        aria-label="Mois suivant"
        disabled={isCurrent}
        onClick={() => onChange(shiftMonth(month, 1))}
      >
        <ChevronRight className="size-4" aria-hidden />
      </button>
    </div>
  );
}

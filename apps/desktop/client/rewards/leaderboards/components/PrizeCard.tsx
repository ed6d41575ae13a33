import { Gift } from 'lucide-react';

import { prizeAudienceText, type MonthlyPrize } from '../services/leaderboardModel';

/** The prize of the month, above the current month's ranking. */
export function PrizeCard({ prize }: { prize: MonthlyPrize }) {
  return (
    <div className="space-y-2 rounded-xl border border-amber-500/40 bg-amber-500/10 p-3">
      <span className="inline-flex items-center gap-1 rounded-full bg-amber-500 px-2 py-0.5 text-[11px] font-bold text-black">
        <Gift className="size-3" aria-hidden />
        Lot du mois
      </span>
      <div className="flex gap-3">
        {prize.photoUrl ? (
          <img src={prize.photoUrl} alt="" className="size-14 shrink-0 rounded-lg object-cover" />
        ) : (
          <span className="flex size-14 shrink-0 items-center justify-center rounded-lg bg-amber-500/20">
            <Gift className="size-6 text-amber-600" aria-hidden />
          </span>
        )}
        <div className="min-w-0 space-y-1">
          <span className="inline-block rounded-full bg-muted px-2 py-0.5 text-[10px] font-semibold text-foreground">
            {prizeAudienceText(prize)}
          </span>
          <p className="line-clamp-2 text-sm font-semibold text-foreground">{prize.title}</p>
          {prize.subtitle && (
            <p className="truncate text-xs text-zinc-600 dark:text-muted-foreground">
              {prize.subtitle}
            </p>
          )}
        </div>
      </div>
    </div>
  );
}

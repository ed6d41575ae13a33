import { Gamepad2, Trophy } from 'lucide-react';

import { useOrg, useRequiredAuth } from '../../../core';
import { useGamesBoard, useMonthlyBoard } from '../hooks/useLeaderboards';
import { formatPoints, winsLine, type MonthlyPrize } from '../services/leaderboardModel';
import { getCurrentMonth } from '../services/months';
import { PrizeCard } from './PrizeCard';
import { RankingSection } from './RankingSection';

function usePrizeOfTheMonth(): MonthlyPrize | undefined {
  const { org } = useOrg();
  const prizes = (org as { moodAwardPrizes?: Record<string, MonthlyPrize> } | null)
    ?.moodAwardPrizes;
  const prize = prizes?.[getCurrentMonth()];
  return prize?.title ? prize : undefined;
}

/** The right-hand panel: the "Vodu Ruzur" activity ranking above the games ranking. */
export function LeaderboardPanel() {
  const { uid } = useRequiredAuth();
  const prize = usePrizeOfTheMonth();
  return (
    <div className="space-y-5 p-4" data-testid="leaderboard-panel">
      <RankingSection
        title="Vodu Ruzur"
        icon={Trophy}
        iconClass="text-amber-500"
        useBoard={useMonthlyBoard}
        detail={(entry) => formatPoints(entry.activityScore)}
        detailInFull
        header={prize && <PrizeCard prize={prize} />}
        me={uid}
      />
      <hr className="border-panel-border" />
      <RankingSection
        title="Classement jeux"
        icon={Gamepad2}
        iconClass="text-violet-500"
        useBoard={useGamesBoard}
        detail={winsLine}
        detailInFull={false}
        me={uid}
      />
    </div>
  );
}

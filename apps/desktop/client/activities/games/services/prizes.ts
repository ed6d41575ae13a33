// The podium's prizes, in whole coins, as the backend pays them (backend/src/domains/games/
// prizes.h): 70 % of the pot rounded down, shared 50 / 30 / 20. Integer arithmetic only: 180 × 0.7
// is 125.99999999999999 in floating point, which a floor would turn into 125 instead of 126.
export const BLINDTEST_ENTRY_FEE = 20;

export interface Prizes {
  pot: number;
  distributed: number;
  first: number;
  second: number;
  third: number;
}

export function calculatePrizes(players: number, fee: number): Prizes {
  const pot = Math.max(0, Math.trunc(players)) * Math.max(0, Math.trunc(fee));
  const distributed = Math.floor((pot * 7) / 10);
  const first = Math.floor(distributed / 2);
  const second = Math.floor((distributed * 3) / 10);
  return { pot, distributed, first, second, third: distributed - first - second };
}

// The fee of a game: its quiz fee when set, else the standard fee.
export function entryFeeOf(game: { quizConfig?: { entryFee?: unknown } | null }): number {
  const fee = game.quizConfig?.entryFee;
  return typeof fee === 'number' && Number.isFinite(fee) && fee >= 0
    ? Math.trunc(fee)
    : BLINDTEST_ENTRY_FEE;
}

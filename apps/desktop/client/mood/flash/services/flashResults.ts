// What the manager reads of a poll: participation, shares, mean and time left.
import type { FlashMood } from './flashModel';

export type ResultTone = 'good' | 'warning' | 'alert';

/** round(responses ÷ target × 100), 0 without a target; the bar is capped at 100 %. */
export const participation = (poll: FlashMood) =>
  poll.targetCount > 0 ? Math.round((poll.responseCount / poll.targetCount) * 100) : 0;

export function yesNoShares(poll: FlashMood): { yes: number; no: number } {
  const total = poll.yesCount + poll.noCount + poll.noOpinionCount;
  if (total === 0) return { yes: 0, no: 0 };
  return {
    yes: Math.round((poll.yesCount / total) * 100),
    no: Math.round((poll.noCount / total) * 100),
  };
}

export const shareTone = (share: number): ResultTone => (share >= 50 ? 'good' : 'alert');

/** The mean mark, or null without marks. */
export const ratingMean = (poll: FlashMood) =>
  poll.ratingCount > 0 ? poll.ratingSum / poll.ratingCount : null;

export const meanTone = (mean: number): ResultTone =>
  mean >= 3.5 ? 'good' : mean >= 2.5 ? 'warning' : 'alert';

/** "1j 4h", "3h05", "12 min", or "" once expired. */
export function timeLeft(expiresAt: Date, now: Date): string {
  const left = expiresAt.getTime() - now.getTime();
  if (left <= 0) return '';
  const minutes = Math.floor(left / 60_000);
  const hours = Math.floor(minutes / 60);
  if (hours >= 24) return `${Math.floor(hours / 24)}j ${hours % 24}h`;
  if (hours >= 1) return `${hours}h${String(minutes % 60).padStart(2, '0')}`;
  return `${minutes} min`;
}

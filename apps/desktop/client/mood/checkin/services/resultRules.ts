// How a working week's mean (out of 5) is shown on the result screen.

export interface ScoreColours {
  /** Main colour of the ring and verdict. */
  color: string;
  /** Lighter end of the ring's gradient. */
  to: string;
}

export function scoreColours(mean: number): ScoreColours {
  if (mean >= 4) return { color: '#10B981', to: '#34D399' };
  if (mean >= 3) return { color: '#6366F1', to: '#818CF8' };
  if (mean >= 2) return { color: '#F59E0B', to: '#FBBF24' };
  return { color: '#EF4444', to: '#F87171' };
}

export function scoreVerdict(mean: number): string {
  if (mean >= 4.5) return 'Excellent !';
  if (mean >= 4) return 'Très bien !';
  if (mean >= 3.5) return 'Bien !';
  if (mean >= 3) return 'Correct';
  if (mean >= 2) return 'Peut mieux faire';
  return 'Courage !';
}

/** A score with one decimal, as shown everywhere ("4.0"). */
export function formatScore(score: number): string {
  return score.toFixed(1);
}

/** The coins the backend credits for a check-in, as announced on the result screen. */
export const CHECKIN_REWARD = { working: 80, away: 20 } as const;

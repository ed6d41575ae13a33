// The celebration overlay's caption and what makes a pending credit worth announcing.

/** The credit the backend asks the overlay to announce (the wallet's `pendingCelebration`). */
export interface PendingCelebration {
  amount?: number;
  sources?: string[];
  details?: string | null;
}

export const CELEBRATION_SOURCE_LABELS: Readonly<Record<string, string>> = {
  checkin: 'Check-in hebdomadaire',
  gift: 'Cadeau reçu',
  blindtest_win: 'Victoire BlindTest',
  event_reward: 'Récompense événement',
  bonus: 'Bonus',
  teamgift: 'Cagnotte reçue',
  challenge_win: 'Victoire Défi 1v1',
  zerezuzor: 'ZerezUzor',
  leaderboard: 'Classement mensuel',
};

/** Only an amount above 0 is announced. */
export const isAnnounced = (
  pending: PendingCelebration | null | undefined,
): pending is PendingCelebration & { amount: number } =>
  typeof pending?.amount === 'number' && pending.amount > 0;

export function celebrationCaption(pending: PendingCelebration): string {
  if (pending.details) return pending.details;
  const sources = pending.sources ?? [];
  if (sources.length === 0) return 'Récompense';
  if (sources.length === 1) return CELEBRATION_SOURCE_LABELS[sources[0]!] ?? 'Récompense';
  const labels: string[] = [];
  for (const source of sources) {
    const label = CELEBRATION_SOURCE_LABELS[source] ?? source;
    if (!labels.includes(label)) labels.push(label);
  }
  return labels.join(' + ');
}

export function sameCelebration(
  a: PendingCelebration | null | undefined,
  b: PendingCelebration | null | undefined,
): boolean {
  if (!a || !b) return !a && !b;
  return (
    a.amount === b.amount &&
    (a.details ?? null) === (b.details ?? null) &&
    JSON.stringify(a.sources ?? []) === JSON.stringify(b.sources ?? [])
  );
}

/**
 * What is left to announce of `pending` once `shown` was: the whole record, unless it grew from
 * `shown` (more coins, the same first sources), then only what was added. Null when nothing is left.
 */
export function unannounced(
  pending: PendingCelebration | null | undefined,
  shown: PendingCelebration | null,
): (PendingCelebration & { amount: number }) | null {
  if (!isAnnounced(pending)) return null;
  if (!shown || !isAnnounced(shown)) return pending;
  if (sameCelebration(pending, shown)) return null;
  const before = shown.sources ?? [];
  const now = pending.sources ?? [];
  const grew =
    pending.amount > shown.amount && before.every((source, index) => now[index] === source);
  if (!grew) return pending;
  return {
    amount: pending.amount - shown.amount,
    sources: now.slice(before.length),
    details: null,
  };
}

// Coin amounts as the interface writes them.

const GROUPING = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });

/** A balance in French digit grouping ("12 345"). */
export const formatCoins = (amount: number) => GROUPING.format(amount);

/** The ISO week key ("2025-W07") of a date, in UTC as the backend counts weeks. */
export function isoWeekKey(date: Date): string {
  const day = new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate()));
  const weekday = day.getUTCDay() || 7;
  day.setUTCDate(day.getUTCDate() + 4 - weekday);
  const yearStart = Date.UTC(day.getUTCFullYear(), 0, 1);
  const week = Math.ceil(((day.getTime() - yearStart) / 86_400_000 + 1) / 7);
  return `${day.getUTCFullYear()}-W${String(week).padStart(2, '0')}`;
}

/** The wallet's record of this week's net change, kept by the backend with every movement. */
export interface WeekChange {
  week?: string;
  amount?: number;
}

/** This week's net change: the record's amount when it is this week's, else 0. */
export function weeklyChange(record: WeekChange | null | undefined, now: Date): number {
  if (!record || record.week !== isoWeekKey(now)) return 0;
  return typeof record.amount === 'number' ? record.amount : 0;
}

// Organisation settings the check-in reads: its days and the coin settings.

export const DEFAULT_MOOD_DAYS: readonly number[] = [1, 2, 3, 4, 5];

/** The parts of the organisation document read here. */
export interface CheckinOrgSettings {
  settings?: { moodDays?: unknown } | null;
  dovovodiRettings?: Partial<Record<keyof DovovodiRettings, unknown>> | null;
}

/**
 * The weekdays on which the check-in is offered (1 = Monday … 7 = Sunday), cleaned: only whole
 * numbers 1–7, no duplicates, ascending; Monday to Friday when nothing usable is set.
 */
export function getMoodDays(org: CheckinOrgSettings | null | undefined): number[] {
  const raw = org?.settings?.moodDays;
  if (!Array.isArray(raw)) return [...DEFAULT_MOOD_DAYS];
  const days = raw.filter(
    (day): day is number =>
      typeof day === 'number' && Number.isInteger(day) && day >= 1 && day <= 7,
  );
  if (days.length === 0) return [...DEFAULT_MOOD_DAYS];
  return [...new Set(days)].sort((a, b) => a - b);
}

/** ISO weekday of the local date: Monday = 1 … Sunday = 7. */
export function isoWeekday(instant: Date): number {
  return instant.getDay() || 7;
}

export function isMoodDayToday(moodDays: readonly number[], now: Date = new Date()): boolean {
  return moodDays.includes(isoWeekday(now));
}

export interface DovovodiRettings {
  weeklyReward: number;
  giftMin: number;
  giftMax: number;
  maxGiftsPerDay: number;
}

export const DEFAULT_DOVOVODI_RETTINGS: Readonly<DovovodiRettings> = Object.freeze({
  weeklyReward: 0,
  giftMin: 1,
  giftMax: 100,
  maxGiftsPerDay: 0,
});

/** The coin settings, each field from the organisation when it holds a number, else its default. */
export function getDovovodiRettings(org: CheckinOrgSettings | null | undefined): DovovodiRettings {
  const stored = org?.dovovodiRettings ?? {};
  const pick = (key: keyof DovovodiRettings): number => {
    const value = stored[key];
    return typeof value === 'number' && Number.isFinite(value)
      ? value
      : DEFAULT_DOVOVODI_RETTINGS[key];
  };
  return {
    weeklyReward: pick('weeklyReward'),
    giftMin: pick('giftMin'),
    giftMax: pick('giftMax'),
    maxGiftsPerDay: pick('maxGiftsPerDay'),
  };
}

/**
 * A stored date in any of the forms it may arrive in: a timestamp, a date, seconds and nanoseconds,
 * text or milliseconds. Anything else reads as the current time.
 */
export function readDate(value: unknown, now: () => Date = () => new Date()): Date {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? now() : value;
  if (typeof value === 'number' && Number.isFinite(value)) return new Date(value);
  if (typeof value === 'string') {
    const parsed = new Date(value);
    return Number.isNaN(parsed.getTime()) ? now() : parsed;
  }
  if (value !== null && typeof value === 'object') {
    const candidate = value as { toDate?: unknown; seconds?: unknown; nanoseconds?: unknown };
    if (typeof candidate.toDate === 'function') return readDate(candidate.toDate(), now);
    if (typeof candidate.seconds === 'number') {
      const nanoseconds = typeof candidate.nanoseconds === 'number' ? candidate.nanoseconds : 0;
      return new Date(candidate.seconds * 1000 + Math.floor(nanoseconds / 1e6));
    }
  }
  return now();
}

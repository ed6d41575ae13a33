import { describe, expect, it } from 'vitest';
import { Timestamp } from './timestamp';

describe('Timestamp', () => {
  it.each([
    [0, 0, 0],
    [1_739_750_400_123, 1_739_750_400, 123_000_000],
    [-1, -1, 999_000_000],
    [-1500, -2, 500_000_000],
  ])('fromMillis(%d) splits into seconds and nanoseconds', (millis, seconds, nanoseconds) => {
    const timestamp = Timestamp.fromMillis(millis);
    expect([timestamp.seconds, timestamp.nanoseconds]).toEqual([seconds, nanoseconds]);
    expect(timestamp.toMillis()).toBe(millis);
    expect(timestamp.toDate().getTime()).toBe(millis);
  });

  it('keeps nanoseconds that milliseconds cannot hold', () => {
    const precise = new Timestamp(10, 123_456_789);
    expect(precise.toMillis()).toBe(10_123);
    expect(precise.isEqual(new Timestamp(10, 123_456_789))).toBe(true);
    expect(precise.isEqual(new Timestamp(10, 123_456_788))).toBe(false);
    expect(precise.toISOString()).toBe('1970-01-01T00:00:10.123456789Z');
  });

  it('compares with < and > through valueOf, negative seconds included', () => {
    const ordered = [
      new Timestamp(-62135596800, 0),
      new Timestamp(-2, 5),
      new Timestamp(-1, 0),
      new Timestamp(0, 0),
      new Timestamp(0, 1),
      new Timestamp(9, 999_999_999),
      new Timestamp(10, 0),
      new Timestamp(253402300799, 999_999_999),
    ];
    for (let i = 1; i < ordered.length; i++) {
      expect(ordered[i - 1]! < ordered[i]!).toBe(true);
      expect(ordered[i]! > ordered[i - 1]!).toBe(true);
    }
    expect(new Timestamp(3, 4) >= new Timestamp(3, 4)).toBe(true);
  });

  it('fromDate and now agree with the clock', () => {
    const date = new Date('2025-02-17T08:00:00.250Z');
    expect(Timestamp.fromDate(date).toDate()).toEqual(date);
    const before = Date.now();
    const now = Timestamp.now().toMillis();
    expect(now).toBeGreaterThanOrEqual(before);
    expect(now).toBeLessThanOrEqual(Date.now());
  });

  it.each([
    [0, -1],
    [0, 1_000_000_000],
    [0.5, 0],
    [-62135596801, 0],
    [253402300800, 0],
  ])('refuses seconds %d and nanoseconds %d', (seconds, nanoseconds) => {
    expect(() => new Timestamp(seconds, nanoseconds)).toThrow(
      expect.objectContaining({ code: 'invalid-argument' }),
    );
  });
});

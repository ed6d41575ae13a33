import { describe, expect, it } from 'vitest';

import {
  computeScore,
  isCompleteAnswers,
  readCheckin,
  readDate,
  withoutAbsentValues,
} from './checkinModel';

const full = { charge: 1, collaboration: 2, management: 3, engagement: 4, clarteAutonomie: 5 };

describe('isCompleteAnswers', () => {
  it.each([
    ['all five from 1 to 5', full, true],
    ['one missing', { ...full, clarteAutonomie: undefined }, false],
    ['zero', { ...full, charge: 0 }, false],
    ['six', { ...full, charge: 6 }, false],
    ['a fraction', { ...full, charge: 2.5 }, false],
    ['text', { ...full, charge: '3' }, false],
    ['no map', undefined, false],
  ])('%s → %s', (_name, answers, expected) => {
    expect(isCompleteAnswers(answers)).toBe(expected);
  });

  it('scores the mean', () => {
    expect(computeScore(full)).toBe(3);
    expect(computeScore({ ...full, charge: 3 })).toBeCloseTo(3.4);
  });
});

describe('withoutAbsentValues', () => {
  class Sentinel {}

  it('drops absent values, empty maps and absent list items, and keeps objects as they are', () => {
    const sentinel = new Sentinel();
    const stored = withoutAbsentValues({
      teamId: undefined,
      serviceId: null,
      status: 'sick',
      answers: { charge: undefined },
      nested: { kept: 1, gone: undefined, empty: {} },
      list: [1, undefined, null, 2],
      submittedAt: sentinel,
      zero: 0,
      blank: '',
    });
    expect(stored).toEqual({
      status: 'sick',
      nested: { kept: 1 },
      list: [1, 2],
      submittedAt: sentinel,
      zero: 0,
      blank: '',
    });
    expect(stored.submittedAt).toBe(sentinel);
    expect('teamId' in stored).toBe(false);
  });
});

describe('readDate', () => {
  const now = new Date('2030-01-01T00:00:00Z');
  const expected = new Date('2025-02-10T08:30:00.250Z');

  it.each([
    ['a timestamp', { toDate: () => expected }],
    ['a date', expected],
    ['seconds and nanoseconds', { seconds: expected.getTime() / 1000 - 0.25, nanoseconds: 250e6 }],
    ['text', '2025-02-10T08:30:00.250Z'],
    ['milliseconds', expected.getTime()],
  ])('reads %s', (_name, value) => {
    expect(readDate(value, () => now).getTime()).toBe(expected.getTime());
  });

  it.each([
    ['nothing', undefined],
    ['a boolean', true],
    ['unparsable text', 'hier'],
    ['a map without seconds', { when: 1 }],
  ])('reads %s as the current time', (_name, value) => {
    expect(readDate(value, () => now)).toBe(now);
  });
});

describe('readCheckin', () => {
  it('reads a working check-in with its answers in stored order', () => {
    const checkin = readCheckin('u1_2025-W07', {
      weekKey: '2025-W07',
      weekStart: { seconds: 1739145600, nanoseconds: 0 },
      submittedAt: '2025-02-12T09:00:00Z',
      score: 3.4,
      answers: { management: 3, charge: 4 },
      year: 2025,
      week: 7,
    });
    expect(checkin).toEqual({
      id: 'u1_2025-W07',
      weekKey: '2025-W07',
      weekStart: new Date('2025-02-10T00:00:00Z'),
      submittedAt: new Date('2025-02-12T09:00:00Z'),
      status: 'working',
      score: 3.4,
      answers: { management: 3, charge: 4 },
      year: 2025,
      week: 7,
    });
    expect(Object.keys(checkin.answers!)).toEqual(['management', 'charge']);
  });

  it('keeps an away status and leaves out score and answers', () => {
    const checkin = readCheckin('u1_2025-W08', { weekKey: '2025-W08', status: 'sick' });
    expect(checkin.status).toBe('sick');
    expect(checkin).not.toHaveProperty('score');
    expect(checkin).not.toHaveProperty('answers');
  });
});

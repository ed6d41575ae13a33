import { describe, expect, it } from 'vitest';

import { dayLabel, shortAge } from './notificationAge';

const now = new Date('2025-03-20T12:00:00');
const ago = (ms: number) => new Date(now.getTime() - ms);
const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

describe('shortAge', () => {
  it.each([
    [30_000, "A l'instant"],
    [MIN, '1min'],
    [59 * MIN, '59min'],
    [HOUR, '1h'],
    [23 * HOUR + 59 * MIN, '23h'],
    [DAY, '1j'],
    [10 * DAY, '10j'],
    [-5 * MIN, "A l'instant"],
  ])('%d ms ago reads %s', (elapsed, text) => {
    expect(shortAge(ago(elapsed), now)).toBe(text);
  });
});

describe('dayLabel', () => {
  it.each([
    [HOUR, "Aujourd'hui"],
    [DAY + HOUR, 'Hier'],
    [3 * DAY, 'Il y a 3 jours'],
    [6 * DAY + 23 * HOUR, 'Il y a 6 jours'],
    [7 * DAY, '13 mars'],
    [400 * DAY, '14 février'],
  ])('%d ms ago reads %s', (elapsed, text) => {
    expect(dayLabel(ago(elapsed), now)).toBe(text);
  });
});

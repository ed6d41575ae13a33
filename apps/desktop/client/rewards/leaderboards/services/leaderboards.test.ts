import { describe, expect, it } from 'vitest';

import {
  formatPoints,
  offersMore,
  prizeAudienceText,
  rankColour,
  readLeaderboard,
  teamPoints,
  winsLine,
} from './leaderboardModel';
import { formatMonthName, getCurrentMonth, shiftMonth } from './months';

const members = (n: number) => Array.from({ length: n }, (_, i) => ({ uid: `u${i}` }));
const teams = (n: number) => Array.from({ length: n }, (_, i) => ({ serviceId: `s${i}` }));

describe('leaderboard lines', () => {
  it.each([
    [members(2), teams(3), false],
    [members(3), teams(2), true],
    [members(1), teams(4), true],
    [[], [], false],
  ])('"Voir plus" with %j members and %j teams: %s', (individual, teamList, more) => {
    expect(offersMore({ individual, teams: teamList })).toBe(more);
  });

  it('team points fall back on totalScore, then 0', () => {
    expect(teamPoints({ serviceId: 's', teamScore: 7, totalScore: 12 })).toBe('7 pts');
    expect(teamPoints({ serviceId: 's', totalScore: 12 })).toBe('12 pts');
    expect(teamPoints({ serviceId: 's' })).toBe('0 pts');
  });

  it('scores have one decimal, wins and games default to 0', () => {
    expect(formatPoints(80)).toBe('80,0 pts');
    expect(formatPoints(undefined)).toBe('0,0 pts');
    expect(winsLine({ uid: 'u', wins: 2 })).toBe('2V · 0J');
  });

  it('colours the first three ranks', () => {
    expect([1, 2, 3, 4].map(rankColour)).toEqual(['#F59E0B', '#9CA3AF', '#CD7F32', undefined]);
  });

  it('names the prize audience', () => {
    expect(prizeAudienceText({ audience: 'team' })).toBe('Pour l’équipe gagnante');
    expect(prizeAudienceText({ audience: 'member' })).toBe('Pour le quorveler n°1');
  });

  it('reads a missing document as null and malformed lists as empty', () => {
    expect(readLeaderboard(undefined)).toBeNull();
    expect(readLeaderboard({ individual: 'x' })).toEqual({ individual: [], teams: [] });
  });
});

describe('months', () => {
  it('moves across years', () => {
    expect(shiftMonth('2025-01', -1)).toBe('2024-12');
    expect(shiftMonth('2024-12', 1)).toBe('2025-01');
    expect(shiftMonth('2025-03', -14)).toBe('2024-01');
  });
  it('names months in French with a capital', () => {
    expect(formatMonthName('2025-01')).toBe('Janvier 2025');
    expect(formatMonthName('2025-08')).toBe('Août 2025');
  });
  it('takes the local month', () => {
    expect(getCurrentMonth(new Date(2025, 0, 31, 23, 0))).toBe('2025-01');
  });
});

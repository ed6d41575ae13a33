import { describe, expect, it } from 'vitest';

import { asOrgId, asUserId } from '../../../core';
import { describeHistoryQuery, historyCount } from './historyService';
import { historyTone } from './historyTone';

describe('history query', () => {
  it.each([
    [24, 24],
    [52, 52],
    [500, 52],
    [0, 1],
    [Number.NaN, 24],
  ])('asks for %s → %s check-ins', (count, expected) => {
    expect(historyCount(count)).toBe(expected);
  });

  it('describes itself for the permission message', () => {
    expect(describeHistoryQuery(asOrgId('acme'), asUserId('u1'), 24)).toBe(
      'orgs/acme/checkins where userId == u1 orderBy weekStart desc limit 24',
    );
  });
});

describe('historyTone', () => {
  it.each([
    [5, 'green'],
    [4, 'green'],
    [3.9, 'amber'],
    [3, 'amber'],
    [2.9, 'red'],
    [1, 'red'],
  ])('%s → %s', (value, tone) => {
    expect(historyTone(value)).toBe(tone);
  });
});

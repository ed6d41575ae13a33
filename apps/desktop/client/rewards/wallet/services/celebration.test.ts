import { describe, expect, it } from 'vitest';

import { celebrationCaption, isAnnounced, unannounced } from './celebration';

describe('celebration caption', () => {
  it.each([
    [{ amount: 80, sources: ['checkin'], details: 'Bienvenue !' }, 'Bienvenue !'],
    [{ amount: 80, sources: [], details: '' }, 'Récompense'],
    [{ amount: 80, sources: ['checkin'] }, 'Check-in hebdomadaire'],
    [{ amount: 80, sources: ['mystery'] }, 'Récompense'],
    [{ amount: 80, sources: ['checkin', 'checkin'] }, 'Check-in hebdomadaire'],
    [
      { amount: 100, sources: ['zerezuzor', 'mystery', 'checkin', 'zerezuzor'] },
      'ZerezUzor + mystery + Check-in hebdomadaire',
    ],
  ])('%j → %s', (pending, caption) => {
    expect(celebrationCaption(pending)).toBe(caption);
  });

  it('announces only an amount above 0', () => {
    expect(isAnnounced({ amount: 0, sources: ['checkin'] })).toBe(false);
    expect(isAnnounced({ sources: ['checkin'] })).toBe(false);
    expect(isAnnounced(null)).toBe(false);
    expect(isAnnounced({ amount: 1 })).toBe(true);
  });
});

describe('what is left to announce', () => {
  const shown = { amount: 80, sources: ['checkin'], details: null };
  it.each([
    [
      'nothing shown yet',
      { amount: 80, sources: ['checkin'] },
      null,
      { amount: 80, sources: ['checkin'] },
    ],
    ['the same record again', shown, shown, null],
    [
      'a credit merged into the record shown',
      { amount: 100, sources: ['checkin', 'zerezuzor'], details: null },
      shown,
      { amount: 20, sources: ['zerezuzor'], details: null },
    ],
    [
      'a new record after the shown one was cleared',
      { amount: 20, sources: ['zerezuzor'], details: null },
      shown,
      { amount: 20, sources: ['zerezuzor'], details: null },
    ],
    ['an empty record', { amount: 0, sources: [] }, shown, null],
  ])('%s', (_name, pending, before, expected) => {
    expect(unannounced(pending, before)).toEqual(expected);
  });
});

import { describe, expect, it } from 'vitest';

import {
  gameSuggestions,
  insertToken,
  mentionSuggestions,
  tokenOf,
  typedQuery,
  type MemberEntry,
} from './composerText';

const member = (uid: string, displayName: string, services: string[] = []): MemberEntry => ({
  uid,
  displayName,
  photoURL: null,
  serviceIds: services,
  primaryServiceId: services[0] ?? null,
});

describe('typedQuery', () => {
  it.each([
    ['@', { kind: 'mention', query: '' }],
    ['Salut @Léa Du', { kind: 'mention', query: 'Léa Du' }],
    ['mail a@b', null],
    ['#qu', { kind: 'game', query: 'qu' }],
    ['# ', null],
    ['#quiz @Lé', { kind: 'mention', query: 'Lé' }],
    ['@Léa\nsuite', null],
  ])('%j → %j', (text, expected) => {
    expect(typedQuery(text)).toEqual(expected);
  });
});

describe('mentionSuggestions', () => {
  const services = [
    { id: 'sales', name: 'Ventes', parentId: null },
    { id: 'north', name: 'Nord', parentId: 'sales' },
    { id: 'tech', name: 'Tech', parentId: null },
  ];
  const members = [
    member('u1', 'Léa Dubois', ['north']),
    member('u2', 'Marc Petit', ['sales']),
    member('u3', 'Zoé Tech', ['tech']),
  ];

  it('lists services depth first with counts down the tree, then people', () => {
    const found = mentionSuggestions('', services, members);
    expect(found.slice(0, 3)).toEqual([
      { kind: 'service', id: 'tech', name: 'Tech', memberCount: 1, depth: 0 },
      { kind: 'service', id: 'sales', name: 'Ventes', memberCount: 2, depth: 0 },
      { kind: 'service', id: 'north', name: 'Nord', memberCount: 1, depth: 1 },
    ]);
    expect(found.slice(3).map((s) => (s.kind === 'person' ? s.uid : s.id))).toEqual([
      'u1',
      'u2',
      'u3',
    ]);
  });

  it('filters by the typed letters, spaces included', () => {
    const found = mentionSuggestions('léa d', services, members);
    expect(found).toEqual([
      { kind: 'person', uid: 'u1', displayName: 'Léa Dubois', photoURL: null },
    ]);
  });
});

describe('tokens', () => {
  it('replaces the typed query by the token and a space, caret after it', () => {
    const person = mentionSuggestions('Lé', [], [member('u1', 'Léa Dubois')])[0]!;
    expect(insertToken('Bravo @Lé', 9, '@', tokenOf(person), 140)).toEqual({
      text: 'Bravo @Léa_Dubois ',
      caret: 18,
    });
  });

  it('cuts to the limit', () => {
    const text = `${'a'.repeat(135)} @L`;
    expect(insertToken(text, text.length, '@', 'Léa_Dubois', 140).text).toHaveLength(140);
  });

  it('writes game links with their label', () => {
    const games = [
      { id: 'g1', isQuiz: true, theme: 'Culture générale' },
      { id: 'g2', isQuiz: false, theme: null },
    ];
    expect(gameSuggestions('quiz', games).map((g) => g.id)).toEqual(['g1']);
    expect(tokenOf(games[0]!)).toBe('game_g1_Quiz_Culture_générale');
    expect(tokenOf(games[1]!)).toBe('game_g2_Blind_Test');
  });
});

import { describe, expect, it } from 'vitest';

import { reactorsLabel } from './ReactionBar';

describe('reactorsLabel', () => {
  const names = new Map([
    ['u1', 'Léa'],
    ['u2', 'Marc'],
  ]);
  it.each([
    [['u1', 'u2'], 2, 'Léa, Marc'],
    [['u1', 'u2', 'u9'], 5, 'Léa, Marc et 3 autres'],
    [['u1', 'u9'], 2, 'Léa et 1 autre'],
    [['u8', 'u9'], 2, '2 personnes'],
    [['u9'], 1, '1 personne'],
  ])('%j of %i → %s', (uids, count, expected) => {
    expect(reactorsLabel(uids, count, names)).toBe(expected);
  });
});

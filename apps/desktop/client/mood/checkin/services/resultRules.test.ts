import { describe, expect, it } from 'vitest';

import { computeScore } from './checkinModel';
import { formatScore, scoreColours, scoreVerdict } from './resultRules';

describe('result screen of a working week', () => {
  it.each([
    // [mean, verdict, ring colour]
    [5, 'Excellent !', '#10B981'],
    [4.5, 'Excellent !', '#10B981'],
    [4.4, 'Très bien !', '#10B981'],
    [4, 'Très bien !', '#10B981'],
    [3.8, 'Bien !', '#6366F1'],
    [3.5, 'Bien !', '#6366F1'],
    [3.4, 'Correct', '#6366F1'],
    [3, 'Correct', '#6366F1'],
    [2.8, 'Peut mieux faire', '#F59E0B'],
    [2, 'Peut mieux faire', '#F59E0B'],
    [1.8, 'Courage !', '#EF4444'],
    [1, 'Courage !', '#EF4444'],
  ])('mean %s → %s in %s', (mean, verdict, colour) => {
    expect(scoreVerdict(mean)).toBe(verdict);
    expect(scoreColours(mean).color).toBe(colour);
  });

  it('answers 5, 4, 4, 3, 4 give 4.0 and "Très bien !"', () => {
    const mean = computeScore({
      charge: 5,
      collaboration: 4,
      management: 4,
      engagement: 3,
      clarteAutonomie: 4,
    });
    expect(mean).toBe(4);
    expect(formatScore(mean)).toBe('4.0');
    expect(scoreVerdict(mean)).toBe('Très bien !');
    expect(scoreColours(mean)).toEqual({ color: '#10B981', to: '#34D399' });
  });
});

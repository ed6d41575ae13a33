import { describe, expect, it } from 'vitest';

import { badgeText, pulseChipText } from './pulseChip';

const level = { levelLabel: 'Bien', levelColor: '#22c55e' };

describe('pulse chip', () => {
  it.each([
    ['no snapshot', null, { score: '--', caption: 'Pulse' }],
    [
      'rising',
      { moodScore: 71.6, previousScore: 65.2, ...level },
      { score: '72/100', caption: 'Bien', captionColor: '#22c55e', change: '· +6' },
    ],
    [
      'falling',
      { moodScore: 60, previousScore: 64.4, ...level },
      { score: '60/100', caption: 'Bien', captionColor: '#22c55e', change: '· -4' },
    ],
    [
      'change rounds to 0',
      { moodScore: 60.2, previousScore: 60.4, ...level },
      { score: '60/100', caption: 'Bien', captionColor: '#22c55e' },
    ],
    [
      'no previous score',
      { moodScore: 50, ...level },
      { score: '50/100', caption: 'Bien', captionColor: '#22c55e' },
    ],
  ])('%s', (_name, pulse, expected) => {
    expect(pulseChipText(pulse)).toEqual(expected);
  });

  it.each([
    [1, '1'],
    [9, '9'],
    [10, '9+'],
  ])('badge for %i is %s', (count, text) => {
    expect(badgeText(count)).toBe(text);
  });
});

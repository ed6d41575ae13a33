import { describe, expect, it } from 'vitest';

import { audienceOf, selectionHint, toggleService } from './audience';
import { clampContribution, mediaExtension, mediaRefusal, progressPercent } from './teamGiftModel';

const services = [
  { id: 'sales', parentId: null },
  { id: 'north', parentId: 'sales' },
  { id: 'north-east', parentId: 'north' },
  { id: 'tech', parentId: null },
];

describe('cagnotte creation and figures', () => {
  it('selects a subtree and deselects only the child subtree', () => {
    const all = toggleService(services, [], 'sales');
    expect(all).toEqual(['sales', 'north', 'north-east']);
    expect(toggleService(services, all, 'north')).toEqual(['sales']);
  });

  it('names the audience sent and the hint under the tabs', () => {
    expect(audienceOf('organization', ['sales'], ['u1']).audienceType).toBe('organization');
    expect(audienceOf('services', ['sales'], ['u1']).audienceType).toBe('mixed');
    expect(audienceOf('users', [], ['u1']).audienceType).toBe('users');
    expect(selectionHint(2, 1)).toBe('Audience mixte : 2 services + 1 personne.');
    expect(selectionHint(0, 0)).toBe('Sélectionnez au moins un élément.');
    expect(selectionHint(1, 0)).toBe('Sélectionné : 1');
  });

  it.each([
    [3, 12, 25],
    [1, 40, 3],
    [5, 0, 0],
    [50, 10, 100],
  ])('%i contributions of %i invited show %i %%', (contributionCount, targetCount, percent) => {
    expect(progressPercent({ contributionCount, targetCount })).toBe(percent);
  });

  it.each([
    [Number.NaN, 500, 1],
    [0, 500, 1],
    [123, 500, 123],
    [1000, 500, 500],
    [4, 3, 3],
  ])('clamps %s to %s as %s', (value, max, expected) => {
    expect(clampContribution(value, max)).toBe(expected);
  });

  it('names and refuses media as the form says', () => {
    expect(mediaExtension({ name: 'clip', type: 'video/mp4' })).toBe('clip');
    expect(mediaExtension({ name: 'photo.', type: 'image/png' })).toBe('jpg');
    expect(mediaExtension({ name: 'Photo.JPEG', type: 'image/jpeg' })).toBe('jpeg');
    expect(mediaRefusal({ size: 52_428_800, type: 'image/png' })).toBeNull();
    expect(mediaRefusal({ size: 52_428_801, type: 'image/png' })).toBe(
      'Fichier trop lourd (50 Mo max).',
    );
    expect(mediaRefusal({ size: 10, type: 'application/pdf' })).toBe(
      'Format non supporté (photo ou vidéo uniquement).',
    );
  });
});

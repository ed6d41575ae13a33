import { describe, expect, it } from 'vitest';

import { defaultSchedule, generationLabel, scheduledMoment } from './gameScheduling';

describe('the scheduling form rules', () => {
  const now = new Date(2026, 11, 16, 23, 30, 0);

  it('starts one hour from now, across midnight', () => {
    expect(defaultSchedule(now)).toEqual({ date: '2026-12-17', time: '00:30' });
  });

  it.each([
    ['', '10:00', 'Veuillez choisir une date et une heure.'],
    ['2026-12-17', '', 'Veuillez choisir une date et une heure.'],
    ['2026-12-16', '23:31', 'La date doit être dans au moins 1 minute.'],
    ['2026-12-16', '23:00', 'La date doit être dans au moins 1 minute.'],
  ])('refuses %j %j', (date, time, error) => {
    expect(scheduledMoment(date, time, now)).toEqual({ error });
  });

  it('accepts a moment more than a minute ahead', () => {
    expect(scheduledMoment('2026-12-16', '23:32', now)).toEqual({
      at: new Date(2026, 11, 16, 23, 32),
    });
  });

  it.each([
    [undefined, 0, 'Création en cours...'],
    ['generating', 0, 'Génération des questions...'],
    ['generating_questions', 12.4, 'Génération des questions... 12%'],
    ['searching_tracks', 45.6, 'Recherche des morceaux... 46%'],
    ['validating', 80, 'Validation... 80%'],
    ['finalizing', 100, 'Finalisation... 100%'],
  ])('names the step %s at %d %%', (status, progress, label) => {
    expect(generationLabel(status, progress)).toBe(label);
  });
});

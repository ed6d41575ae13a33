// What the scheduling form offers and checks, and how it follows a new game's preparation.
import { onSnapshot } from '@quorvel/backend-client';

import { localValue, typedDoc, type OrgId } from '../../../core';
import { MUSIC_THEMES } from './gameModel';

type Stored = Record<string, unknown>;

export type GameKind = 'blindtest' | 'quiz';

/** The music themes offered when scheduling, in their order (the first is preselected). */
export const SCHEDULE_MUSIC_THEMES = [
  'mixed',
  'pop',
  'rock',
  'french',
  'hiphop',
  'electro',
  '80s',
  '90s',
  '2000s',
  '2010s',
  '2020s',
].map((key) => ({ key, label: MUSIC_THEMES[key] ?? key }));

/** The quiz themes offered when scheduling; a quiz is created with the label. */
export const QUIZ_THEMES = [
  { key: 'mixed', label: 'Culture générale' },
  { key: 'sciences', label: 'Sciences' },
  { key: 'geography', label: 'Géographie' },
  { key: 'economy', label: 'Économie' },
  { key: 'sport', label: 'Sport' },
  { key: 'cinema', label: 'Cinéma' },
  { key: 'history', label: 'Histoire' },
  { key: 'music', label: 'Musique' },
  { key: 'nature', label: 'Nature' },
  { key: 'literature', label: 'Littérature' },
  { key: 'art', label: 'Art' },
  { key: 'food', label: 'Gastronomie' },
  { key: 'tech', label: 'Tech' },
  { key: 'videogames', label: 'Jeux vidéo' },
  { key: 'animals', label: 'Animaux' },
];

export const QUESTION_COUNTS = [5, 10, 15, 20];
export const MIN_PLAYER_CHOICES = [2, 4, 6, 8, 10];
export const GENERATION_TIMEOUT_MS = 180_000;

/** The form's first date and time: one hour from `now`, in local time. */
export function defaultSchedule(now: Date): { date: string; time: string } {
  const [date = '', time = ''] = localValue(new Date(now.getTime() + 3_600_000)).split('T');
  return { date, time };
}

/** The chosen local moment, or the message that refuses it. */
export function scheduledMoment(
  date: string,
  time: string,
  now: Date,
): { at: Date } | { error: string } {
  const at = date && time ? new Date(`${date}T${time}`) : null;
  if (!at || Number.isNaN(at.getTime())) {
    return { error: 'Veuillez choisir une date et une heure.' };
  }
  if (at.getTime() - now.getTime() <= 60_000) {
    return { error: 'La date doit être dans au moins 1 minute.' };
  }
  return { at };
}

/** The button's text while a game is being prepared. */
export function generationLabel(status: string | undefined, progress: number): string {
  const step =
    status === 'generating' || status === 'generating_questions'
      ? 'Génération des questions...'
      : status === 'searching_tracks'
        ? 'Recherche des morceaux...'
        : status === 'validating'
          ? 'Validation...'
          : status === 'finalizing'
            ? 'Finalisation...'
            : 'Création en cours...';
  return progress > 0 ? `${step} ${Math.round(progress)}%` : step;
}

export type GenerationOutcome =
  | { success: true; status: 'scheduled' }
  | {
      success: false;
      status?: 'generation_failed' | 'timeout';
      code?: 'GAME_DELETED' | 'WATCH_ERROR';
      errorCode?: string;
      errorDetails?: string;
    };

/**
 * Follows a new game until it is ready (`scheduled`), failed, deleted, or `timeoutMs` passed,
 * reporting each step of its preparation.
 */
export function watchGameGeneration(
  orgId: OrgId,
  gameId: string,
  onProgress: (progress: number, status: string | undefined) => void,
  timeoutMs = GENERATION_TIMEOUT_MS,
): Promise<GenerationOutcome> {
  return new Promise((resolve) => {
    let settled = false;
    let unsubscribe: (() => void) | null = null;
    const finish = (outcome: GenerationOutcome) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      unsubscribe?.();
      resolve(outcome);
    };
    const timer = setTimeout(() => finish({ success: false, status: 'timeout' }), timeoutMs);
    unsubscribe = onSnapshot(
      typedDoc<Stored>(`orgs/${orgId}/addons/blindtest/games`, gameId),
      (snapshot) => {
        const data = snapshot.data();
        if (data === undefined) {
          finish({ success: false, code: 'GAME_DELETED' });
          return;
        }
        const progress = typeof data.generationProgress === 'number' ? data.generationProgress : 0;
        const step = typeof data.generationStatus === 'string' ? data.generationStatus : undefined;
        onProgress(progress, step);
        if (data.status === 'scheduled') finish({ success: true, status: 'scheduled' });
        else if (data.status === 'generation_failed') {
          finish({
            success: false,
            status: 'generation_failed',
            errorCode: typeof data.errorCode === 'string' ? data.errorCode : undefined,
            errorDetails: typeof data.errorDetails === 'string' ? data.errorDetails : undefined,
          });
        }
      },
      (error) => {
        console.error('[watchGameGeneration] watch failed:', error);
        finish({ success: false, code: 'WATCH_ERROR' });
      },
    );
    if (settled) unsubscribe();
  });
}

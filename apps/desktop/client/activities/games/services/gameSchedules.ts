// Weekly games: the organisation's schedules (written by the backend, which creates each week's
// game from them) and the callable that stops one. A schedule's weekday, hour and minute are in
// UTC, as every instant the backend keeps; they are shown in the browser's local time.
import { httpsCallable, onSnapshot, query, where } from '@quorvel/backend-client';

import { callWithRetry, functions, typedCollection, type OrgId } from '../../../core';
import { MUSIC_THEMES, WEEKDAYS, weeklyLabel } from './gameModel';

type Stored = Record<string, unknown>;

export interface GameSchedule {
  id: string;
  gameType: 'blindtest' | 'livequiz';
  /** Music theme key (blind test) or quiz theme label. */
  theme: string;
  questionCount: number;
  weekday: number;
  hour: number;
  minute: number;
  active: boolean;
}

const whole = (v: unknown, fallback: number) =>
  typeof v === 'number' && Number.isInteger(v) ? v : fallback;

export function readGameSchedule(id: string, d: Stored): GameSchedule {
  return {
    id,
    gameType: d.gameType === 'livequiz' ? 'livequiz' : 'blindtest',
    theme: typeof d.theme === 'string' ? d.theme : '',
    questionCount: whole(d.questionCount, 5),
    weekday: whole(d.weekday, 0),
    hour: whole(d.hour, 0),
    minute: whole(d.minute, 0),
    active: d.active === true,
  };
}

/** The schedule's next game time after `now`. */
export function nextScheduleMoment(schedule: GameSchedule, now: Date): Date {
  const at = new Date(now.getTime());
  at.setUTCHours(schedule.hour, schedule.minute, 0, 0);
  at.setUTCDate(at.getUTCDate() + ((schedule.weekday - at.getUTCDay() + 7) % 7));
  if (at.getTime() <= now.getTime()) at.setUTCDate(at.getUTCDate() + 7);
  return at;
}

/** "Tous les vendredis à 12h30", in local time. */
export const scheduleRecurrence = (schedule: GameSchedule, now: Date) =>
  weeklyLabel(nextScheduleMoment(schedule, now));

/** "Quiz" or "Blind Test". */
export const scheduleTitle = (schedule: GameSchedule) =>
  schedule.gameType === 'livequiz' ? 'Quiz' : 'Blind Test';

/** The theme as the cards show it. */
export const scheduleTheme = (schedule: GameSchedule) =>
  schedule.gameType === 'livequiz'
    ? schedule.theme
    : (MUSIC_THEMES[schedule.theme] ?? schedule.theme);

/** The form's helper line for a weekly game starting at the local moment `at`. */
export function weeklyHint(at: Date | null): string {
  if (!at) return 'Un nouveau jeu sera programmé chaque semaine.';
  const hours = String(at.getHours()).padStart(2, '0');
  const minutes = String(at.getMinutes()).padStart(2, '0');
  return `Un nouveau jeu sera programmé chaque ${WEEKDAYS[at.getDay()]} à ${hours}h${minutes}.`;
}

/** The organisation's active weekly schedules, live. */
export function subscribeToActiveGameSchedules(
  orgId: OrgId,
  onData: (schedules: GameSchedule[]) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    query(typedCollection<Stored>(`orgs/${orgId}/gameSchedules`), where('active', '==', true)),
    (snapshot) => onData(snapshot.docs.map((doc) => readGameSchedule(doc.id, doc.data()))),
    onError,
  );
}

/** Stops a weekly schedule: the games already created stay, no new one is made. */
export async function stopGameSchedule(orgId: OrgId, scheduleId: string): Promise<void> {
  const call = httpsCallable<Stored, unknown>(functions, 'stopGameSchedule');
  await callWithRetry(() => call({ orgId, scheduleId }), 'stopGameSchedule');
}

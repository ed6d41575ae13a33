// The live games as the screens read them: statuses, themes, titles, and the game document's
// fields turned into plain values.
import { readDate } from '../../../core';

export type GameStatus =
  | 'draft'
  | 'generating'
  | 'generation_failed'
  | 'scheduled'
  | 'lobby'
  | 'countdown'
  | 'playing'
  | 'revealing'
  | 'tiebreaker_intro'
  | 'tiebreaker_playing'
  | 'tiebreaker_revealing'
  | 'finished'
  | 'cancelled';

export const UPCOMING_STATUSES: GameStatus[] = [
  'draft',
  'scheduled',
  'lobby',
  'countdown',
  'playing',
  'revealing',
  'tiebreaker_intro',
  'tiebreaker_playing',
  'tiebreaker_revealing',
];

export const LIVE_STATUSES: GameStatus[] = [
  'lobby',
  'countdown',
  'playing',
  'revealing',
  'tiebreaker_intro',
  'tiebreaker_playing',
  'tiebreaker_revealing',
];

export const MUSIC_THEMES: Record<string, string> = {
  pop: 'Pop Hits',
  rock: 'Rock Legends',
  french: 'Chanson Française',
  hiphop: 'Hip-Hop',
  electro: 'Electro',
  '60s': 'Années 60',
  '70s': 'Années 70',
  '80s': 'Années 80',
  '90s': 'Années 90',
  '2000s': 'Années 2000',
  '2010s': 'Années 2010',
  '2020s': 'Années 2020',
  mixed: 'Mix Musical',
};

export interface QuizQuestion {
  index: number;
  prompt: string;
  choices: string[];
  correctIndex?: number;
  explanation?: string;
  revealed?: boolean;
  firstCorrectName?: string | null;
}

export interface Game {
  id: string;
  gameType: 'blindtest' | 'livequiz';
  status: GameStatus;
  scheduledAt: Date | null;
  config: {
    theme?: string;
    questionCount?: number;
    questionDurationSec?: number;
    tiebreakerIntroDurationSec?: number;
  };
  quizConfig: {
    theme?: string;
    questionCount?: number;
    questionDurationSec?: number;
    entryFee?: number;
  } | null;
  quizTitle?: string;
  quizQuestions: QuizQuestion[];
  revealedAnswers: Record<string, number>;
  source?: string;
  minPlayersForAutoStart?: number;
  registrationCount: number;
  playerCount: number;
  autoStartCancelledReason?: string;
  podiumPayouts: Record<string, number> | null;
  winnerName?: string | null;
  winnerPhotoURL?: string | null;
  endedAt: Date | null;
  currentQuestionIndex: number;
  questionStartedAt: Date | null;
  questionEndsAt: Date | null;
  revealEndsAt: Date | null;
  tiebreakerPlayerIds: string[];
  tiebreakerPlayerNames: string[];
  tiebreakerRound: number;
  tiebreakerQuestionIndex: number | null;
}

type Stored = Record<string, unknown>;

const num = (value: unknown, fallback = 0) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
const text = (value: unknown) => (typeof value === 'string' ? value : undefined);
const date = (value: unknown) => (value == null ? null : readDate(value));
const record = (value: unknown): Stored =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Stored) : {};
const texts = (value: unknown) =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];

export function readGame(id: string, data: Stored): Game {
  const config = record(data.config);
  const quizConfig = data.quizConfig == null ? null : record(data.quizConfig);
  const questions = Array.isArray(data.quizQuestions) ? data.quizQuestions : [];
  return {
    id,
    gameType: data.gameType === 'livequiz' ? 'livequiz' : 'blindtest',
    status: (text(data.status) ?? 'scheduled') as GameStatus,
    scheduledAt: date(data.scheduledAt),
    config: {
      theme: text(config.theme),
      questionCount: typeof config.questionCount === 'number' ? config.questionCount : undefined,
      questionDurationSec:
        typeof config.questionDurationSec === 'number' ? config.questionDurationSec : undefined,
      tiebreakerIntroDurationSec:
        typeof config.tiebreakerIntroDurationSec === 'number'
          ? config.tiebreakerIntroDurationSec
          : undefined,
    },
    quizConfig: quizConfig && {
      theme: text(quizConfig.theme),
      questionCount:
        typeof quizConfig.questionCount === 'number' ? quizConfig.questionCount : undefined,
      questionDurationSec:
        typeof quizConfig.questionDurationSec === 'number'
          ? quizConfig.questionDurationSec
          : undefined,
      entryFee: typeof quizConfig.entryFee === 'number' ? quizConfig.entryFee : undefined,
    },
    quizTitle: text(data.quizTitle),
    quizQuestions: questions.map((raw, position) => {
      const q = record(raw);
      return {
        index: num(q.index, position),
        prompt: text(q.prompt) ?? '',
        choices: texts(q.choices),
        correctIndex: typeof q.correctIndex === 'number' ? q.correctIndex : undefined,
        explanation: text(q.explanation),
        revealed: q.revealed === true,
        firstCorrectName: text(q.firstCorrectName) ?? null,
      };
    }),
    revealedAnswers: Object.fromEntries(
      Object.entries(record(data.revealedAnswers)).filter(([, v]) => typeof v === 'number'),
    ) as Record<string, number>,
    source: text(data.source),
    minPlayersForAutoStart:
      typeof data.minPlayersForAutoStart === 'number' ? data.minPlayersForAutoStart : undefined,
    registrationCount: num(data.registrationCount),
    playerCount: num(data.playerCount),
    autoStartCancelledReason: text(data.autoStartCancelledReason),
    podiumPayouts:
      data.podiumPayouts == null
        ? null
        : (Object.fromEntries(
            Object.entries(record(data.podiumPayouts)).filter(([, v]) => typeof v === 'number'),
          ) as Record<string, number>),
    winnerName: text(data.winnerName) ?? null,
    winnerPhotoURL: text(data.winnerPhotoURL) ?? null,
    endedAt: date(data.endedAt),
    currentQuestionIndex: num(data.currentQuestionIndex),
    questionStartedAt: date(data.questionStartedAt),
    questionEndsAt: date(data.questionEndsAt),
    revealEndsAt: date(data.revealEndsAt),
    tiebreakerPlayerIds: texts(data.tiebreakerPlayerIds),
    tiebreakerPlayerNames: texts(data.tiebreakerPlayerNames),
    tiebreakerRound: num(data.tiebreakerRound, 1),
    tiebreakerQuestionIndex:
      typeof data.tiebreakerQuestionIndex === 'number' ? data.tiebreakerQuestionIndex : null,
  };
}

export const isQuiz = (game: Game) => game.gameType === 'livequiz';
export const isLive = (game: Game) => LIVE_STATUSES.includes(game.status);

/** "Quiz" or "Blind Test". */
export const gameTitle = (game: Game) => (isQuiz(game) ? 'Quiz' : 'Blind Test');

/** The theme line: the quiz's title or theme, the music theme's label (a key outside the table as is). */
export function gameTheme(game: Game): string {
  if (isQuiz(game)) return game.quizTitle ?? game.quizConfig?.theme ?? '';
  const key = game.config.theme ?? '';
  return MUSIC_THEMES[key] ?? key;
}

export function questionCountOf(game: Game): number {
  return (
    (isQuiz(game) ? game.quizConfig?.questionCount : game.config.questionCount) ??
    (isQuiz(game) ? 10 : 5)
  );
}

export function questionDurationOf(game: Game): number {
  return (
    (isQuiz(game) ? game.quizConfig?.questionDurationSec : game.config.questionDurationSec) ?? 10
  );
}

/** "{d}j {h}h", "{h}h{mm}", "{m} min", or "" once passed. */
export function timeUntil(target: Date | null, now: Date): string {
  if (!target) return '';
  const ms = target.getTime() - now.getTime();
  if (ms <= 0) return '';
  const minutes = Math.floor(ms / 60000);
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  if (days > 0) return `${days}j ${hours}h`;
  if (hours > 0) return `${hours}h${String(minutes % 60).padStart(2, '0')}`;
  return `${minutes} min`;
}

export const WEEKDAYS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'];

/** "Tous les lundis à 18h30" (or "à 18h" on the hour): the weekday and local time of `at`. */
export function weeklyLabel(at: Date): string {
  const minutes = at.getMinutes();
  return `Tous les ${WEEKDAYS[at.getDay()]}s à ${at.getHours()}h${minutes ? String(minutes).padStart(2, '0') : ''}`;
}

/** "Tous les lundis à 18h30" for weekly games. */
export function recurrenceOf(game: Game): string | null {
  if (game.source !== 'autopilot' || !game.scheduledAt) return null;
  return weeklyLabel(game.scheduledAt);
}

/** The games the tab lists: no cancelled ones, no unfinished preparations for members, no stale ones. */
export function visibleUpcomingGames(games: Game[], isAdmin: boolean, now: Date): Game[] {
  return games.filter((game) => {
    if (game.status === 'cancelled') return false;
    const preparing = ['draft', 'generating', 'generation_failed'].includes(game.status);
    if (preparing && !isAdmin) return false;
    if (
      (preparing || game.status === 'scheduled') &&
      game.scheduledAt &&
      now.getTime() - game.scheduledAt.getTime() > 600_000
    ) {
      return false;
    }
    return true;
  });
}

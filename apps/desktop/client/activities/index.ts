// Events, challenges, games, predictions and contests: what other areas and the app use.
export { activitiesArea } from './area';
export { createGame } from './games/services/gameService';
export { useActiveGameSchedules } from './games/hooks/useGameSchedules';
export {
  scheduleRecurrence,
  scheduleTheme,
  scheduleTitle,
  stopGameSchedule,
  weeklyHint,
  type GameSchedule,
} from './games/services/gameSchedules';
export {
  defaultSchedule,
  generationLabel,
  MIN_PLAYER_CHOICES,
  QUESTION_COUNTS,
  QUIZ_THEMES,
  SCHEDULE_MUSIC_THEMES,
  scheduledMoment,
  watchGameGeneration,
  type GameKind,
} from './games/services/gameScheduling';

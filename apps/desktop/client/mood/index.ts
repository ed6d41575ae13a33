// Mood and expression: what other areas and the app use. Its pages are reached through its routes.
export { moodArea } from './area';

// Weekly check-in
export { useCheckin, type UseCheckinResult } from './checkin/hooks/useCheckin';
export { useCheckinStatus, type CheckinStatusState } from './checkin/hooks/useCheckinStatus';
export {
  CATEGORY_KEYS,
  CATEGORY_LABELS,
  type CategoryKey,
  type CheckinAnswers,
} from './checkin/services/categories';
export {
  CheckinError,
  CheckinReadError,
  type CheckinErrorCode,
  type CheckinReadErrorCode,
} from './checkin/services/checkinErrors';
export { readCheckin, type Checkin, type CheckinStatus } from './checkin/services/checkinModel';
export {
  getWeeklyCheckinStatus,
  submitCheckin,
  subscribeToWeeklyCheckinStatus,
  type CheckinResult,
  type WeeklyCheckinStatus,
} from './checkin/services/checkinService';
export {
  DEFAULT_DOVOVODI_RETTINGS,
  getDovovodiRettings,
  getMoodDays,
  isMoodDayToday,
  type DovovodiRettings,
} from './checkin/services/orgSettings';
export { formatScore, scoreColours, scoreVerdict } from './checkin/services/resultRules';
export { formatWeekKey, getWeekInfo, type WeekInfo } from './checkin/services/week';

// Check-in history
export { useCheckinHistory, type CheckinHistoryState } from './history/hooks/useCheckinHistory';
export { listMyCheckins } from './history/services/historyService';

// Notifications
export { useNotifications, type NotificationsState } from './notifications/hooks/useNotifications';
export {
  useUnreadNotificationsCount,
  type UnreadCountState,
} from './notifications/hooks/useUnreadNotificationsCount';
export type { AppNotification, NotificationData } from './notifications/services/notificationModel';
export {
  markAllNotificationsAsRead,
  markMentionNotificationsAsRead,
  markNotificationAsRead,
  subscribeToMentionParentIds,
  subscribeToNotifications,
  subscribeToUnreadMentionCount,
} from './notifications/services/notificationService';
export { isMentionType, MENTION_TYPES } from './notifications/services/notificationTypes';

// Flash moods
export { FlashMoodCard } from './flash/components/FlashMoodCard';
export { useActiveFlashMoods } from './flash/hooks/useActiveFlashMoods';
export { usePendingFlashMood } from './flash/hooks/usePendingFlashMood';
export {
  FLASH_DURATIONS_HOURS,
  MAX_QUESTION_LENGTH,
  isRunning,
  type FlashAudienceType,
  type FlashMood,
  type FlashQuestionType,
} from './flash/services/flashModel';
export {
  meanTone,
  participation,
  ratingMean,
  shareTone,
  timeLeft,
  yesNoShares,
  type ResultTone,
} from './flash/services/flashResults';
export {
  checkUserResponse,
  createZerezUzor,
  submitZerezUzorResponse,
  subscribeToActiveZerezUzors,
  subscribeToAllZerezUzors,
  type CreateZerezUzorInput,
} from './flash/services/flashService';

// What each notification type looks like and what it opens: the drop-down's icon, colour and
// target, and the page's emoji.
import {
  Award,
  Bell,
  Calendar,
  Gift,
  Heart,
  MessageSquare,
  Music,
  Swords,
  Trophy,
  Zap,
  type LucideIcon,
} from 'lucide-react';

import type { AppNotification } from './notificationModel';

/** Mentions feed the wall's filter: they stay out of the bell's list and count. */
export const MENTION_TYPES = ['mention_wall', 'mention_comment'] as const;

export function isMentionType(type: string): boolean {
  return (MENTION_TYPES as readonly string[]).includes(type);
}

/** The bell's count: the unread notifications that are not mentions. */
export function bellCount(unread: readonly { type: string; isRead: boolean }[]): number {
  return unread.filter((n) => !n.isRead && !isMentionType(n.type)).length;
}

type Target = 'checkin' | 'event' | 'game' | 'challenges';

interface TypeLook {
  icon: LucideIcon;
  color: string;
  target?: Target;
}

const INDIGO = '#6366F1';
const AMBER = '#F59E0B';
const EMERALD = '#10B981';
const GREEN = '#22C55E';
const RED = '#EF4444';
const PINK = '#EC4899';
const ORANGE = '#F97316';
const VIOLET = '#A78BFA';

const event = (color: string): TypeLook => ({ icon: Calendar, color, target: 'event' });
const game = (icon: LucideIcon, color: string): TypeLook => ({ icon, color, target: 'game' });
const challenge = (icon: LucideIcon, color: string): TypeLook => ({
  icon,
  color,
  target: 'challenges',
});

const TYPES: Record<string, TypeLook> = {
  gift_received: { icon: Gift, color: EMERALD },
  gift_thanked: { icon: Gift, color: EMERALD },
  weekly_reward: { icon: Award, color: AMBER },
  checkin_reminder: { icon: Bell, color: INDIGO, target: 'checkin' },
  event_created: event(INDIGO),
  event_reminder: event(AMBER),
  event_confirmed: event(GREEN),
  event_cancelled: event(RED),
  event_poll: event(INDIGO),
  event_date_changed: event(INDIGO),
  event_rsvp: event(INDIGO),
  event_reward: event(INDIGO),
  event_participant_joined: event(INDIGO),
  zerezuzor_created: { icon: Zap, color: INDIGO },
  zerezuzor_reminder: { icon: Zap, color: AMBER },
  teamgift_created: { icon: Heart, color: PINK },
  teamgift_sent: { icon: Heart, color: GREEN },
  challenge_invitation: challenge(Swords, ORANGE),
  challenge_reminder: challenge(Swords, ORANGE),
  challenge_result: challenge(Trophy, AMBER),
  blindtest_scheduled: game(Music, INDIGO),
  blindtest_lobby_open: game(Music, EMERALD),
  blindtest_game_won: game(Award, AMBER),
  blindtest_one_hour_before: game(Music, VIOLET),
  blindtest_fifteen_min_before: game(Music, VIOLET),
  blindtest_one_min_before: game(Music, VIOLET),
  blindtest_lobby_reminder: game(Music, VIOLET),
  blindtest_game_starting: game(Music, VIOLET),
  mention_wall: { icon: MessageSquare, color: INDIGO },
  mention_comment: { icon: MessageSquare, color: INDIGO },
};

// A type missing from the table is known by its beginning.
const PREFIXES: [string, TypeLook][] = [
  ['gift', { icon: Gift, color: EMERALD }],
  ['event', { icon: Calendar, color: INDIGO }],
  ['blindtest', { icon: Music, color: VIOLET }],
  ['challenge', { icon: Swords, color: ORANGE }],
  ['teamgift', { icon: Heart, color: PINK }],
  ['zerezuzor', { icon: Zap, color: INDIGO }],
];

function lookOf(type: string): TypeLook {
  const known = TYPES[type];
  if (known) return known;
  const prefixed = PREFIXES.find(([prefix]) => type.startsWith(prefix));
  return prefixed ? prefixed[1] : { icon: Bell, color: INDIGO };
}

export function notificationIcon(type: string): { icon: LucideIcon; color: string } {
  const { icon, color } = lookOf(type);
  return { icon, color };
}

/** The page a click in the drop-down opens, or null when it opens nothing. */
export function notificationTarget(
  notification: Pick<AppNotification, 'type' | 'data'>,
): string | null {
  const data = notification.data ?? {};
  switch (lookOf(notification.type).target) {
    case 'checkin':
      return '/checkin';
    case 'event':
      return data.eventId ? `/event?id=${encodeURIComponent(data.eventId)}` : null;
    case 'game':
      return data.gameId ? `/game?id=${encodeURIComponent(data.gameId)}` : null;
    case 'challenges':
      return data.challengeId
        ? `/dashboard?tab=challenges&challengeId=${encodeURIComponent(data.challengeId)}`
        : '/dashboard?tab=challenges';
    default:
      return null;
  }
}

// The page's emoji: the first rule that matches.
const EMOJIS: [string, string][] = [
  ['checkin', '📝'],
  ['teamgift', '🎉'],
  ['gift', '🎁'],
  ['event', '📅'],
  ['zerezuzor', '⚡'],
  ['blindtest', '🎵'],
  ['challenge', '🏆'],
];

export function notificationEmoji(type: string): string {
  return EMOJIS.find(([part]) => type.includes(part))?.[1] ?? '🔔';
}

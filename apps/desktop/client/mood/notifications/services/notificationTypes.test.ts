import { describe, expect, it } from 'vitest';

import { Bell, Calendar, Heart, Music, Swords, Zap } from 'lucide-react';

import {
  bellCount,
  isMentionType,
  notificationEmoji,
  notificationIcon,
  notificationTarget,
} from './notificationTypes';

describe('notificationTarget', () => {
  it.each([
    ['checkin_reminder', {}, '/checkin'],
    ['event_created', { eventId: 'e1' }, '/event?id=e1'],
    ['event_created', {}, null],
    ['event_participant_joined', { eventId: 'e 2' }, '/event?id=e%202'],
    ['blindtest_lobby_open', { gameId: 'g1' }, '/game?id=g1'],
    ['blindtest_game_won', {}, null],
    ['challenge_result', {}, '/dashboard?tab=challenges'],
    ['challenge_invitation', { challengeId: 'c1' }, '/dashboard?tab=challenges&challengeId=c1'],
    ['gift_received', { eventId: 'e1' }, null],
    ['teamgift_sent', {}, null],
    ['event_unheard_of', { eventId: 'e1' }, null],
  ])('%s with %j opens %s', (type, data, target) => {
    expect(notificationTarget({ type, data })).toBe(target);
  });
});

describe('notificationIcon', () => {
  it.each([
    ['teamgift_sent', Heart, '#22C55E'],
    ['event_cancelled', Calendar, '#EF4444'],
    ['zerezuzor_reminder', Zap, '#F59E0B'],
    ['blindtest_one_min_before', Music, '#A78BFA'],
    // Unknown types go by their beginning; teamgift is not read as a gift.
    ['challenge_new_kind', Swords, '#F97316'],
    ['teamgift_new_kind', Heart, '#EC4899'],
    ['event_new_kind', Calendar, '#6366F1'],
    ['anything', Bell, '#6366F1'],
  ])('%s: its icon and colour', (type, icon, color) => {
    expect(notificationIcon(type)).toEqual({ icon, color });
  });
});

describe('notificationEmoji', () => {
  it.each([
    ['checkin_reminder', '📝'],
    ['teamgift_sent', '🎉'],
    ['gift_received', '🎁'],
    ['event_poll', '📅'],
    ['zerezuzor_created', '⚡'],
    ['blindtest_game_won', '🎵'],
    ['challenge_result', '🏆'],
    ['mention_wall', '🔔'],
  ])('%s shows %s', (type, emoji) => {
    expect(notificationEmoji(type)).toBe(emoji);
  });
});

it('knows the two mention types only', () => {
  expect(
    ['mention_wall', 'mention_comment', 'mention', 'gift_received'].map(isMentionType),
  ).toEqual([true, true, false, false]);
});

it('counts 45 for the bell when 5 of the newest 50 unread are mentions', () => {
  // A query returns at most the 50 newest unread notifications.
  const newest50 = Array.from({ length: 50 }, (_, i) => ({
    type: i % 10 === 3 ? 'mention_comment' : 'gift_received',
    isRead: false,
  }));
  expect(bellCount(newest50)).toBe(45);
  expect(bellCount([{ type: 'gift_received', isRead: true }])).toBe(0);
});

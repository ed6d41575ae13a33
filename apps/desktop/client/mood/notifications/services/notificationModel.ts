import { readDate } from '../../../core';

/** What a notification points at. */
export interface NotificationData {
  gameId?: string;
  challengeId?: string;
  eventId?: string;
  /** The wall post or gift a mention is about. */
  parentId?: string;
}

/** A notification of `orgs/{orgId}/users/{uid}/notifications`, written by the backend. */
export interface AppNotification {
  id: string;
  type: string;
  title: string;
  body: string;
  isRead: boolean;
  createdAt: Date;
  readAt?: Date;
  data?: NotificationData;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function readData(value: unknown): NotificationData | undefined {
  if (value === null || typeof value !== 'object') return undefined;
  const data: NotificationData = {};
  for (const key of ['gameId', 'challengeId', 'eventId', 'parentId'] as const) {
    const field = (value as Record<string, unknown>)[key];
    if (typeof field === 'string' && field !== '') data[key] = field;
  }
  return data;
}

/** A stored notification read back for the views; missing fields take harmless values. */
export function readNotification(id: string, stored: Record<string, unknown>): AppNotification {
  return {
    id,
    type: text(stored.type),
    title: text(stored.title),
    body: text(stored.body),
    isRead: stored.isRead === true,
    createdAt: readDate(stored.createdAt),
    readAt: stored.readAt ? readDate(stored.readAt) : undefined,
    data: readData(stored.data),
  };
}

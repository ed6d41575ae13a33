import { Bell } from 'lucide-react';

import { useNotifications } from '../hooks/useNotifications';
import { dayLabel } from '../services/notificationAge';
import type { AppNotification } from '../services/notificationModel';
import { notificationEmoji } from '../services/notificationTypes';

/** The page `/notifications`: every notification, mentions included; a click marks it read. */
export function NotificationsPage() {
  const {
    isLoading,
    notifications,
    unreadCount,
    error,
    markAsRead,
    markAllAsRead,
    loadMore,
    hasMore,
  } = useNotifications();

  return (
    <div className="mx-auto w-full max-w-4xl space-y-6 px-4 py-8">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div className="space-y-1">
          <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
            <Bell className="size-6 text-primary" aria-hidden />
            Notifications
          </h1>
          {unreadCount > 0 && (
            <p className="text-sm text-muted-foreground">{`${unreadCount} non lue(s)`}</p>
          )}
        </div>
        {unreadCount > 0 && (
          <button
            type="button"
            onClick={() => void markAllAsRead()}
            className="rounded-lg border border-border px-3 py-2 text-sm font-medium hover:bg-muted"
          >
            Tout marquer comme lu
          </button>
        )}
      </header>
      {error && (
        <p
          role="alert"
          className="rounded-xl border border-destructive/40 bg-destructive/10 p-4 text-sm text-destructive"
        >
          Impossible de charger les notifications.
        </p>
      )}
      {isLoading ? (
        <div
          className="grid gap-3 md:grid-cols-2"
          aria-busy="true"
          aria-label="Chargement des notifications"
        >
          {[0, 1, 2, 3, 4].map((placeholder) => (
            <div key={placeholder} className="h-24 animate-pulse rounded-xl bg-surface" />
          ))}
        </div>
      ) : notifications.length === 0 ? (
        !error && (
          <div className="rounded-xl border border-border bg-card p-10 text-center text-card-foreground">
            Aucune notification pour le moment.
          </div>
        )
      ) : (
        <ul className="grid gap-3 md:grid-cols-2">
          {notifications.map((notification) => (
            <li key={notification.id}>
              <NotificationCard
                notification={notification}
                onOpen={() => {
                  if (!notification.isRead) void markAsRead(notification.id);
                }}
              />
            </li>
          ))}
        </ul>
      )}
      {hasMore && !isLoading && (
        <div className="flex justify-center">
          <button
            type="button"
            onClick={loadMore}
            className="rounded-lg border border-border px-4 py-2 text-sm font-medium hover:bg-muted"
          >
            Charger plus
          </button>
        </div>
      )}
    </div>
  );
}

function NotificationCard({
  notification,
  onOpen,
}: {
  notification: AppNotification;
  onOpen: () => void;
}) {
  const unread = !notification.isRead;
  return (
    <button
      type="button"
      onClick={onOpen}
      className={`flex h-full w-full items-start gap-3 rounded-xl border bg-card p-4 text-left text-card-foreground transition hover:bg-muted/40 ${
        unread ? 'border-primary' : 'border-border'
      }`}
    >
      <span className="text-2xl leading-none" aria-hidden>
        {notificationEmoji(notification.type)}
      </span>
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2">
          <span className={`text-sm ${unread ? 'font-bold' : 'font-medium'}`}>
            {notification.title}
          </span>
          {unread && (
            <span className="h-2 w-2 shrink-0 rounded-full bg-primary">
              <span className="sr-only">Non lue</span>
            </span>
          )}
        </span>
        <span className="line-clamp-2 text-sm text-muted-foreground">{notification.body}</span>
        <span className="mt-1 block text-xs text-muted-foreground">
          {dayLabel(notification.createdAt)}
        </span>
      </span>
    </button>
  );
}

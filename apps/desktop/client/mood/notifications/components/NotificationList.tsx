import { Bell } from 'lucide-react';
import { Link, useNavigate } from 'react-router-dom';

import { useNotifications } from '../hooks/useNotifications';
import { shortAge } from '../services/notificationAge';
import type { AppNotification } from '../services/notificationModel';
import { isMentionType, notificationIcon, notificationTarget } from '../services/notificationTypes';

/** The bell's drop-down: the newest notifications, mentions left out. */
export function NotificationList({ onClose }: { onClose: () => void }) {
  const { isLoading, notifications, error, markAsRead, markAllAsRead, loadMore, hasMore } =
    useNotifications();
  const navigate = useNavigate();
  const shown = notifications.filter((n) => !isMentionType(n.type));

  const open = (notification: AppNotification) => {
    if (!notification.isRead) void markAsRead(notification.id);
    const target = notificationTarget(notification);
    if (target) {
      onClose();
      void navigate(target);
    }
  };

  return (
    <div
      role="dialog"
      aria-label="Notifications"
      className="flex max-h-[480px] w-[380px] flex-col overflow-hidden whitespace-normal rounded-2xl border border-border bg-popover text-popover-foreground shadow-xl"
    >
      <div className="flex items-center justify-between border-b border-border px-4 py-3">
        <h2 className="text-sm font-semibold">Notifications</h2>
        <button
          type="button"
          onClick={() => void markAllAsRead()}
          className="rounded-md px-2 py-1 text-xs font-medium text-primary hover:bg-primary/10"
        >
          Tout lire
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {isLoading ? (
          <ul aria-busy="true" aria-label="Chargement des notifications">
            {[0, 1, 2, 3].map((row) => (
              <li key={row} className="flex gap-3 px-4 py-3">
                <span className="h-9 w-9 animate-pulse rounded-full bg-muted" />
                <span className="flex-1 space-y-2">
                  <span className="block h-3 w-2/3 animate-pulse rounded bg-muted" />
                  <span className="block h-3 w-full animate-pulse rounded bg-muted" />
                </span>
              </li>
            ))}
          </ul>
        ) : shown.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-4 py-10 text-sm text-muted-foreground">
            <Bell className="h-8 w-8" aria-hidden />
            {error ? 'Impossible de charger les notifications.' : 'Aucune notification'}
          </div>
        ) : (
          <ul>
            {shown.map((notification) => (
              <li key={notification.id}>
                <NotificationRow notification={notification} onOpen={open} />
              </li>
            ))}
          </ul>
        )}
        {hasMore && !isLoading && (
          <button
            type="button"
            onClick={loadMore}
            className="w-full border-t border-border py-2 text-xs font-medium text-primary hover:bg-primary/5"
          >
            Charger plus
          </button>
        )}
      </div>
      <Link
        to="/notifications"
        onClick={onClose}
        className="border-t border-border py-2.5 text-center text-xs font-medium text-primary hover:bg-primary/5"
      >
        Voir toutes les notifications
      </Link>
    </div>
  );
}

function NotificationRow({
  notification,
  onOpen,
}: {
  notification: AppNotification;
  onOpen: (notification: AppNotification) => void;
}) {
  const { icon: Icon, color } = notificationIcon(notification.type);
  const unread = !notification.isRead;
  return (
    <button
      type="button"
      onClick={() => onOpen(notification)}
      className={`flex w-full items-start gap-3 px-4 py-3 text-left transition hover:bg-muted/60 ${
        unread ? 'bg-primary/5' : ''
      }`}
    >
      <span
        className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full"
        style={{ backgroundColor: `${color}1F`, color }}
      >
        <Icon className="h-4 w-4" aria-hidden />
      </span>
      <span className="min-w-0 flex-1">
        <span className={`block text-sm ${unread ? 'font-semibold' : 'font-normal'}`}>
          {notification.title}
        </span>
        <span className="line-clamp-2 text-xs text-muted-foreground">{notification.body}</span>
        <span className="mt-1 block text-[11px] text-muted-foreground">
          {shortAge(notification.createdAt)}
        </span>
      </span>
      {unread && (
        <span className="mt-1.5 h-2 w-2 shrink-0 rounded-full bg-primary">
          <span className="sr-only">Non lue</span>
        </span>
      )}
    </button>
  );
}

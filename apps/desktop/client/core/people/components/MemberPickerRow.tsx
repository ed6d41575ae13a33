import { Clock, UserPlus } from 'lucide-react';

import { Avatar } from '../../ui/Avatar';
import { nameInitials, type Colleague } from '../services/colleagues';

const SECOND_LINE: Record<Colleague['status'], ((c: Colleague) => string) | string> = {
  active: (colleague) => colleague.email,
  invited: "N'a pas encore rejoint l'équipe",
  expired: 'Invitation expirée — relance possible',
};

/** One person of a picker: a member, or someone invited who has not joined yet. */
export function MemberPickerRow({
  colleague,
  onNudge,
}: {
  colleague: Colleague;
  /** Offered for people who have not joined. */
  onNudge?: (colleague: Colleague) => void;
}) {
  const active = colleague.status === 'active';
  const line = SECOND_LINE[colleague.status];
  return (
    <div className={`flex items-center gap-3 px-3 py-2 ${active ? '' : 'opacity-70'}`}>
      <span className="relative">
        <Avatar
          photoURL={colleague.photoURL}
          initials={nameInitials(colleague.displayName)}
          size={36}
        />
        {!active && (
          <span
            className={`absolute -bottom-0.5 -right-0.5 flex h-4 w-4 items-center justify-center rounded-full text-white ${
              colleague.status === 'expired' ? 'bg-red-500' : 'bg-amber-500'
            }`}
          >
            <Clock className="h-2.5 w-2.5" aria-hidden />
          </span>
        )}
      </span>
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2">
          <span className="truncate text-sm font-medium">{colleague.displayName}</span>
          {!active && (
            <span className="rounded-full bg-muted px-2 py-0.5 text-[10px] font-semibold text-foreground">
              {colleague.status === 'expired' ? 'Expiré' : 'Invité'}
            </span>
          )}
        </span>
        <span className="block truncate text-xs text-muted-foreground">
          {typeof line === 'string' ? line : line(colleague)}
        </span>
      </span>
      {!active && onNudge && (
        <button
          type="button"
          onClick={() => onNudge(colleague)}
          aria-label={`Relancer ${colleague.displayName}`}
          className="flex h-8 w-8 items-center justify-center rounded-lg border border-border transition hover:bg-muted"
        >
          <UserPlus className="h-4 w-4" aria-hidden />
        </button>
      )}
    </div>
  );
}

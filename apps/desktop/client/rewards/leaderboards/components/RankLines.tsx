import type { ReactNode } from 'react';

import {
  rankColour,
  rankTextClass,
  teamPoints,
  type MemberEntry,
  type TeamEntry,
} from '../services/leaderboardModel';

function Position({ position }: { position: number }) {
  return (
    <span className={`w-7 shrink-0 text-sm font-bold tabular-nums ${rankTextClass(position)}`}>
      #{position}
    </span>
  );
}

function MemberPicture({ entry, position }: { entry: MemberEntry; position: number }) {
  const colour = rankColour(position) ?? 'var(--color-border, #d4d4d8)';
  const initial = (entry.displayName ?? '?').charAt(0).toUpperCase() || '?';
  return entry.photoURL ? (
    <img
      src={entry.photoURL}
      alt=""
      className="size-8 shrink-0 rounded-full object-cover"
      style={{ boxShadow: `0 0 0 2px ${colour}` }}
    />
  ) : (
    <span
      aria-hidden
      className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-bold text-foreground"
      style={{ boxShadow: `0 0 0 2px ${colour}` }}
    >
      {initial}
    </span>
  );
}

/** Members in the order stored: position, picture, name and `detail` (score or wins). */
export function MemberLines({
  entries,
  detail,
  me,
}: {
  entries: readonly MemberEntry[];
  detail?: (entry: MemberEntry) => ReactNode;
  me?: string;
}) {
  return (
    <ol className="space-y-1.5">
      {entries.map((entry, index) => (
        <li
          key={entry.uid}
          data-testid="leaderboard-member"
          data-uid={entry.uid}
          className={`flex items-center gap-2 rounded-lg px-1.5 py-1 ${entry.uid === me ? 'bg-primary/10' : ''}`}
        >
          <Position position={index + 1} />
          <MemberPicture entry={entry} position={index + 1} />
          <span className="min-w-0 flex-1">
            <span className="block truncate text-sm font-medium text-foreground">
              {entry.displayName || 'Membre'}
            </span>
            {detail && (
              <span className="block text-xs text-zinc-600 dark:text-muted-foreground">
                {detail(entry)}
              </span>
            )}
          </span>
        </li>
      ))}
    </ol>
  );
}

export function TeamLines({ teams }: { teams: readonly TeamEntry[] }) {
  return (
    <ol className="space-y-1.5">
      {teams.map((team, index) => (
        <li
          key={team.serviceId}
          className="flex items-center gap-2 px-1.5 py-1"
          data-testid="leaderboard-team"
        >
          <Position position={index + 1} />
          <span className="min-w-0 flex-1 truncate text-sm text-foreground">
            {team.serviceName || team.serviceId}
          </span>
          <span className="shrink-0 text-xs font-semibold text-zinc-600 dark:text-muted-foreground">
            {teamPoints(team)}
          </span>
        </li>
      ))}
    </ol>
  );
}

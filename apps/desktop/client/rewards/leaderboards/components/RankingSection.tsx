import { ArrowLeft, type LucideIcon } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import type { BoardState } from '../hooks/useLeaderboards';
import { offersMore, type MemberEntry } from '../services/leaderboardModel';
import { getCurrentMonth } from '../services/months';
import { MonthLine } from './MonthLine';
import { MemberLines, TeamLines } from './RankLines';

interface RankingSectionProps {
  title: string;
  icon: LucideIcon;
  iconClass: string;
  /** The month's board, read while that month is shown. */
  useBoard: (month: string) => BoardState;
  /** The line under a member's name in the compact view. */
  detail: (entry: MemberEntry) => ReactNode;
  /** Whether the full view keeps that line. */
  detailInFull: boolean;
  /** Above the compact lists on the current month (the prize). */
  header?: ReactNode;
  me?: string;
}

function Heading({
  title,
  icon: Icon,
  iconClass,
}: Pick<RankingSectionProps, 'title' | 'icon' | 'iconClass'>) {
  return (
    <h2 className="flex items-center gap-2 text-sm font-bold text-foreground">
      <Icon className={`size-4 ${iconClass}`} aria-hidden />
      {title}
    </h2>
  );
}

/** One ranking of the panel: month line, compact view with "Voir plus", full view with "Retour". */
export function RankingSection(props: RankingSectionProps) {
  const { useBoard, detail, detailInFull, header, me } = props;
  const [month, setMonth] = useState(getCurrentMonth);
  const [full, setFull] = useState(false);
  const { leaderboard, isLoading } = useBoard(month);
  const changeMonth = (next: string) => {
    setMonth(next);
    setFull(false);
  };
  const members = leaderboard?.individual ?? [];
  const teams = leaderboard?.teams ?? [];
  const empty = members.length === 0 && teams.length === 0;

  if (full && leaderboard) {
    return (
      <section className="space-y-3" aria-label={`${props.title}, classement complet`}>
        <button
          type="button"
          onClick={() => setFull(false)}
          className="inline-flex items-center gap-1 text-xs font-semibold text-primary hover:underline"
        >
          <ArrowLeft className="size-3.5" aria-hidden />
          Retour
        </button>
        <h2 className="text-sm font-bold text-foreground">Classement complet</h2>
        <MonthLine month={month} onChange={changeMonth} />
        <h3 className="text-xs font-semibold uppercase text-zinc-600 dark:text-muted-foreground">
          Joueurs
        </h3>
        <MemberLines entries={members} detail={detailInFull ? detail : undefined} me={me} />
        {teams.length > 0 && (
          <>
            <h3 className="text-xs font-semibold uppercase text-zinc-600 dark:text-muted-foreground">
              Équipes
            </h3>
            <TeamLines teams={teams} />
          </>
        )}
      </section>
    );
  }

  return (
    <section className="space-y-3" aria-label={props.title}>
      <Heading {...props} />
      <MonthLine month={month} onChange={changeMonth} />
      {isLoading ? (
        <div className="space-y-2" aria-busy="true" aria-label="Chargement du classement">
          {[0, 1, 2].map((placeholder) => (
            <div key={placeholder} className="h-9 animate-pulse rounded-lg bg-muted" />
          ))}
        </div>
      ) : empty ? (
        <p className="py-4 text-center text-sm text-zinc-600 dark:text-muted-foreground">
          Pas encore de classement
        </p>
      ) : (
        <>
          {month === getCurrentMonth() && header}
          <MemberLines entries={members.slice(0, 3)} detail={detail} me={me} />
          {teams.length > 0 && (
            <>
              <h3 className="text-xs font-semibold uppercase text-zinc-600 dark:text-muted-foreground">
                Équipes
              </h3>
              <TeamLines teams={teams.slice(0, 3)} />
            </>
          )}
          {leaderboard && offersMore(leaderboard) && (
            <button
              type="button"
              onClick={() => setFull(true)}
              className="w-full rounded-lg border border-border px-3 py-1.5 text-xs font-semibold text-foreground hover:bg-muted"
            >
              Voir plus
            </button>
          )}
        </>
      )}
    </section>
  );
}

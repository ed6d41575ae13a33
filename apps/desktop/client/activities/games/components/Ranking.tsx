import { Zap } from 'lucide-react';

import { Avatar, initialsOf } from '../../../core';
import type { Player } from '../services/gameService';

const MEDALS = ['🥇', '🥈', '🥉'];

/** Score first, then the server's rank between equal scores, then éclairs, then right answers. */
export function rankPlayers(players: Player[]): Player[] {
  return [...players]
    .sort((a, b) => {
      if (b.score !== a.score) return b.score - a.score;
      if (a.rank !== undefined && b.rank !== undefined && a.rank !== b.rank) return a.rank - b.rank;
      if (b.fastestCorrect !== a.fastestCorrect) return b.fastestCorrect - a.fastestCorrect;
      return b.correctAnswers - a.correctAnswers;
    })
    .map((p, i) => ({ ...p, rank: i + 1 }));
}

/** The full ranking: "#", "Joueur", "Pts", éclairs and coins won. */
export function RankingTable({
  players,
  payouts,
  uid,
}: {
  players: Player[];
  payouts: Record<string, number> | null;
  uid: string;
}) {
  return (
    <table className="w-full text-sm" data-testid="game-ranking">
      <thead>
        <tr className="text-left text-muted-foreground">
          <th className="p-2">#</th>
          <th className="p-2">Joueur</th>
          <th className="p-2 text-right">Pts</th>
          <th className="p-2 text-right">
            <Zap className="inline size-4" aria-label="Éclairs" />
          </th>
          <th className="p-2 text-right">ɱ</th>
        </tr>
      </thead>
      <tbody>
        {rankPlayers(players).map((p, i) => {
          const mine = p.id === uid;
          const payout = payouts?.[p.id];
          return (
            <tr key={p.id} className={mine ? 'bg-primary/10 font-semibold' : ''}>
              <td className="p-2">{i < 3 ? MEDALS[i] : i + 1}</td>
              <td className="flex items-center gap-2 p-2">
                <Avatar photoURL={p.photoURL} initials={initialsOf(p.displayName)} size={24} />
                {mine ? 'Vous' : p.displayName}
              </td>
              <td
                className={`p-2 text-right ${p.score < 0 ? 'text-red-400 light:text-red-700' : ''}`}
              >
                {p.score}
              </td>
              <td className="p-2 text-right">{p.fastestCorrect > 0 ? p.fastestCorrect : '–'}</td>
              <td className="p-2 text-right">{payout ? `+${payout}` : '–'}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

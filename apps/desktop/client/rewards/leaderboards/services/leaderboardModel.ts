// The leaderboard documents as the panel reads them, and how their lines are drawn.

export interface MemberEntry {
  uid: string;
  displayName?: string;
  photoURL?: string | null;
  activityScore?: number;
  rank?: number;
  primaryServiceId?: string | null;
  serviceName?: string;
  wins?: number;
  gamesPlayed?: number;
}

export interface TeamEntry {
  serviceId: string;
  serviceName?: string;
  teamScore?: number;
  totalScore?: number;
}

export interface Leaderboard {
  individual: MemberEntry[];
  teams: TeamEntry[];
}

export interface MonthlyPrize {
  title?: string;
  subtitle?: string;
  photoUrl?: string;
  audience?: string;
}

/** The list's arrays, empty when missing or malformed. */
export function readLeaderboard(data: Record<string, unknown> | undefined): Leaderboard | null {
  if (!data) return null;
  return {
    individual: Array.isArray(data.individual) ? (data.individual as MemberEntry[]) : [],
    teams: Array.isArray(data.teams) ? (data.teams as TeamEntry[]) : [],
  };
}

/** Gold, silver and bronze for the first three; the muted colour after. */
export function rankColour(position: number): string | undefined {
  return ['#F59E0B', '#9CA3AF', '#CD7F32'][position - 1];
}

/**
 * The text classes of a position: the rank colours on the dark theme; on the light one, darker
 * shades of them, since the light ones are unreadable on a pale panel.
 */
export function rankTextClass(position: number): string {
  return (
    [
      'text-amber-700 dark:text-[#F59E0B]',
      'text-gray-600 dark:text-[#9CA3AF]',
      'text-[#8a4b12] dark:text-[#CD7F32]',
    ][position - 1] ?? 'text-zinc-600 dark:text-muted-foreground'
  );
}

export const formatPoints = (score: number | undefined) =>
  `${(score ?? 0).toLocaleString('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1 })} pts`;

export const teamPoints = (team: TeamEntry) => `${team.teamScore ?? team.totalScore ?? 0} pts`;

export const winsLine = (entry: MemberEntry) => `${entry.wins ?? 0}V · ${entry.gamesPlayed ?? 0}J`;

/** "Voir plus" when the compact view leaves someone out, or shows exactly three members. */
export const offersMore = (board: Leaderboard) =>
  board.individual.length > 2 || board.teams.length > 3;

export const prizeAudienceText = (prize: MonthlyPrize) =>
  prize.audience === 'team' ? 'Pour l’équipe gagnante' : 'Pour le quorveler n°1';

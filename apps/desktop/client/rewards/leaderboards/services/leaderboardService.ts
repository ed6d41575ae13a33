// The leaderboards: live reads of the monthly documents the backend computes, and the callable
// that asks it to recompute the current month.
import { httpsCallable, onSnapshot } from '@quorvel/backend-client';

import { callWithRetry, functions, typedDoc, type OrgId } from '../../../core';
import { readLeaderboard, type Leaderboard } from './leaderboardModel';

const board = (orgId: OrgId, id: string) =>
  typedDoc<Record<string, unknown>>(`orgs/${orgId}/leaderboards`, id);

function subscribeToBoard(
  orgId: OrgId,
  id: string,
  onData: (leaderboard: Leaderboard | null) => void,
  onError: (error: Error) => void,
  tag: string,
): () => void {
  return onSnapshot(
    board(orgId, id),
    (snapshot) => onData(readLeaderboard(snapshot.data())),
    (error) => {
      console.error(tag, error);
      onError(error);
    },
  );
}

/** The month's activity ranking ("Vodu Ruzur"), live; null when it has no document. */
export const subscribeToMonthlyLeaderboard = (
  orgId: OrgId,
  month: string,
  onData: (leaderboard: Leaderboard | null) => void,
  onError: (error: Error) => void,
) =>
  subscribeToBoard(orgId, `monthly_${month}`, onData, onError, '[leaderboard] Subscription error:');

/** The month's games ranking, or the overall one without a month. */
export const subscribeToBlindTestLeaderboard = (
  orgId: OrgId,
  onData: (leaderboard: Leaderboard | null) => void,
  onError: (error: Error) => void,
  month?: string,
) =>
  subscribeToBoard(
    orgId,
    month ? `blindtest_${month}` : 'blindtest',
    onData,
    onError,
    '[leaderboard] BlindTest subscription error:',
  );

export async function refreshMonthlyLeaderboard(orgId: OrgId): Promise<void> {
  const call = httpsCallable<{ orgId: string }, unknown>(functions, 'refreshMonthlyLeaderboard');
  await callWithRetry(() => call({ orgId }), 'leaderboard');
}

import { useCallback, useEffect, useState } from 'react';

import { useRequiredAuth } from '../../../core/session/hooks/useAuth';
import { classifyHistoryError, type CheckinReadError } from '../../checkin/services/checkinErrors';
import type { Checkin } from '../../checkin/services/checkinModel';
import {
  DEFAULT_HISTORY_COUNT,
  describeHistoryQuery,
  listMyCheckins,
} from '../services/historyService';

export interface CheckinHistoryState {
  isLoading: boolean;
  checkins: Checkin[];
  error: CheckinReadError | null;
  hasPermissionError: boolean;
  refresh: () => void;
}

interface LoadState {
  /** The request this state answers; a state for another request means still loading. */
  key: string;
  checkins: Checkin[];
  error: CheckinReadError | null;
}

/** The member's latest check-ins, newest first; loaded when mounted and on `refresh`. */
export function useCheckinHistory(count: number = DEFAULT_HISTORY_COUNT): CheckinHistoryState {
  const { uid, orgId } = useRequiredAuth();
  const [reloads, setReloads] = useState(0);
  const requestKey = `${orgId}/${uid}/${count}/${reloads}`;
  const [state, setState] = useState<LoadState>({ key: '', checkins: [], error: null });

  useEffect(() => {
    let active = true;
    const key = requestKey;
    listMyCheckins(orgId, uid, count).then(
      (checkins) => {
        if (active) setState({ key, checkins, error: null });
      },
      (error: unknown) => {
        if (!active) return;
        const described = describeHistoryQuery(orgId, uid, count);
        setState({ key, checkins: [], error: classifyHistoryError(error, described) });
      },
    );
    return () => {
      active = false;
    };
  }, [orgId, uid, count, requestKey]);

  const refresh = useCallback(() => setReloads((n) => n + 1), []);

  const isLoading = state.key !== requestKey;
  return {
    isLoading,
    // A refresh keeps the last list on screen until the new one arrives.
    checkins: state.checkins,
    error: isLoading ? null : state.error,
    hasPermissionError: !isLoading && state.error?.code === 'PERMISSION_DENIED',
    refresh,
  };
}

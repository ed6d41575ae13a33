import { useCallback, useMemo, useState } from 'react';

import { useRead, useRequiredAuth } from '../../../core';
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

/** The member's latest check-ins, newest first; loaded when mounted and on `refresh`. */
export function useCheckinHistory(count: number = DEFAULT_HISTORY_COUNT): CheckinHistoryState {
  const { uid, orgId } = useRequiredAuth();
  const [reloads, setReloads] = useState(0);
  const requestKey = `${orgId}/${uid}/${count}/${reloads}`;
  // A refresh keeps the last list on screen until the new one arrives.
  const list = useRead(requestKey, () => listMyCheckins(orgId, uid, count), { keepPrevious: true });
  const error = useMemo(
    () =>
      list.error ? classifyHistoryError(list.error, describeHistoryQuery(orgId, uid, count)) : null,
    [list.error, orgId, uid, count],
  );
  const refresh = useCallback(() => setReloads((n) => n + 1), []);

  return {
    isLoading: list.isLoading,
    checkins: list.data ?? NO_CHECKINS,
    error,
    hasPermissionError: error?.code === 'PERMISSION_DENIED',
    refresh,
  };
}

const NO_CHECKINS: Checkin[] = [];

import { useCallback, useMemo, useState } from 'react';

import { useLive, useOrg, useRead, useRequiredAuth } from '../../../core';
import { classifyStatusError, type CheckinReadError } from '../services/checkinErrors';
import type { Checkin } from '../services/checkinModel';
import {
  checkinRef,
  getWeeklyCheckinStatus,
  subscribeToWeeklyCheckinStatus,
  type WeeklyCheckinStatus,
} from '../services/checkinService';
import { getMoodDays, isMoodDayToday } from '../services/orgSettings';
import { formatWeekKey, getWeekInfo } from '../services/week';

export interface CheckinStatusState {
  isLoading: boolean;
  isOrgReady: boolean;
  /** Organisation loaded, not loading, and this week's status known. */
  isReady: boolean;
  hasCheckedInThisWeek: boolean;
  existingCheckin: Checkin | null;
  isCheckinDay: boolean;
  /** A check-in day and this week still open. */
  canCheckin: boolean;
  weekKey: string;
  weekLabel: string;
  moodDays: number[];
  hasPermissionError: boolean;
  error: CheckinReadError | null;
  refresh: () => void;
}

type StatusSeen = Pick<WeeklyCheckinStatus, 'canSubmit' | 'existingCheckin'>;

/** This week's check-in of the signed-in member: read once, then followed live. */
export function useCheckinStatus(): CheckinStatusState {
  const { uid, orgId } = useRequiredAuth();
  const { org, isLoading: isOrgLoading } = useOrg();
  // The week is fixed when the view opens; a new week is picked up by opening it again.
  const [now] = useState(() => new Date());
  const { weekKey } = getWeekInfo(now);
  const [reloads, setReloads] = useState(0);
  const requestKey = `${orgId}/${uid}/${weekKey}/${reloads}`;

  const read = useRead(requestKey, () => getWeeklyCheckinStatus(orgId, uid, now));
  const live = useLive<WeeklyCheckinStatus>(requestKey, (onStatus, onError) =>
    subscribeToWeeklyCheckinStatus(
      orgId,
      uid,
      onStatus,
      (error) => {
        console.error('[useCheckinStatus] real-time listener error:', error);
        onError(error);
      },
      now,
    ),
  );

  // Once the listener has spoken, the one-off read (possibly slower) is stale; its failure counts
  // as not submittable until the listener tells the real state.
  const heard = live.data !== undefined;
  const readError = heard ? null : read.error;
  const error = useMemo(
    () => (readError ? classifyStatusError(readError, checkinRef(orgId, uid, weekKey).path) : null),
    [readError, orgId, uid, weekKey],
  );
  const status: StatusSeen | undefined = heard
    ? live.data
    : readError
      ? { canSubmit: false }
      : read.data;

  const refresh = useCallback(() => setReloads((count) => count + 1), []);
  const moodDays = useMemo(() => getMoodDays(org), [org]);
  const isOrgReady = !isOrgLoading && org !== null;
  const isCheckinDay = isMoodDayToday(moodDays);
  const known = status !== undefined;
  const canSubmit = status?.canSubmit ?? false;

  return {
    isLoading: !known,
    isOrgReady,
    isReady: isOrgReady && known,
    hasCheckedInThisWeek: known && !canSubmit,
    existingCheckin: status?.existingCheckin ?? null,
    isCheckinDay,
    canCheckin: isCheckinDay && known && canSubmit,
    weekKey,
    weekLabel: formatWeekKey(weekKey),
    moodDays,
    hasPermissionError: error?.code === 'PERMISSION_DENIED',
    error,
    refresh,
  };
}

import { useCallback, useEffect, useMemo, useState } from 'react';

import { useOrg } from '../../../core/org/OrgProvider';
import { useRequiredAuth } from '../../../core/session/hooks/useAuth';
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

interface StatusState {
  /** The request this state answers; a state for another request means still loading. */
  key: string;
  status: Pick<WeeklyCheckinStatus, 'canSubmit' | 'existingCheckin'> | null;
  error: CheckinReadError | null;
}

/** This week's check-in of the signed-in member: read once, then followed live. */
export function useCheckinStatus(): CheckinStatusState {
  const { uid, orgId } = useRequiredAuth();
  const { org, isLoading: isOrgLoading } = useOrg();
  // The week is fixed when the view opens; a new week is picked up by opening it again.
  const [now] = useState(() => new Date());
  const { weekKey } = getWeekInfo(now);
  const [reloads, setReloads] = useState(0);
  const requestKey = `${orgId}/${uid}/${weekKey}/${reloads}`;
  const [state, setState] = useState<StatusState>({ key: '', status: null, error: null });

  useEffect(() => {
    let active = true;
    // Once the listener has spoken, the one-off read (possibly slower) is stale.
    let heardFromListener = false;
    const key = requestKey;
    getWeeklyCheckinStatus(orgId, uid, now).then(
      (status) => {
        if (active && !heardFromListener) setState({ key, status, error: null });
      },
      (error: unknown) => {
        if (!active || heardFromListener) return;
        const path = checkinRef(orgId, uid, weekKey).path;
        // Unknown means not submittable until the listener tells the real state.
        setState({
          key,
          status: { canSubmit: false },
          error: classifyStatusError(error, path),
        });
      },
    );
    const unsubscribe = subscribeToWeeklyCheckinStatus(
      orgId,
      uid,
      (status) => {
        heardFromListener = true;
        if (active) setState({ key, status, error: null });
      },
      (error) => console.error('[useCheckinStatus] real-time listener error:', error),
      now,
    );
    return () => {
      active = false;
      unsubscribe();
    };
  }, [orgId, uid, now, weekKey, requestKey]);

  const refresh = useCallback(() => setReloads((count) => count + 1), []);
  const moodDays = useMemo(() => getMoodDays(org), [org]);
  const isOrgReady = !isOrgLoading && org !== null;
  const isCheckinDay = isMoodDayToday(moodDays);
  const isLoading = state.key !== requestKey;
  const current = isLoading ? null : state;
  const known = current?.status != null;
  const canSubmit = current?.status?.canSubmit ?? false;

  return {
    isLoading,
    isOrgReady,
    isReady: isOrgReady && !isLoading && known,
    hasCheckedInThisWeek: known && !canSubmit,
    existingCheckin: current?.status?.existingCheckin ?? null,
    isCheckinDay,
    canCheckin: isCheckinDay && known && canSubmit,
    weekKey,
    weekLabel: formatWeekKey(weekKey),
    moodDays,
    hasPermissionError: current?.error?.code === 'PERMISSION_DENIED',
    error: current?.error ?? null,
    refresh,
  };
}

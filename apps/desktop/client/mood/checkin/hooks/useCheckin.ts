import { useCallback, useMemo, useRef, useState } from 'react';

import { useAuth, useOrg } from '../../../core';
import type { CheckinAnswers } from '../services/categories';
import { CheckinError, type CheckinErrorCode } from '../services/checkinErrors';
import type { CheckinStatus } from '../services/checkinModel';
import {
  submitCheckin as submitCheckinToBackend,
  type CheckinResult,
} from '../services/checkinService';
import { getMoodDays, isMoodDayToday } from '../services/orgSettings';
import { formatWeekKey, getWeekInfo } from '../services/week';

export const ORG_NOT_LOADED_MESSAGE = 'Organisation non chargee';

export interface UseCheckinResult {
  isSubmitting: boolean;
  isOrgReady: boolean;
  error: Error | null;
  /** The CheckinError code of the last error, else null. */
  errorCode: CheckinErrorCode | null;
  /** Resolves with the result, or with null after a failure (kept in `error`). */
  submitCheckin: (
    answers?: Partial<CheckinAnswers>,
    status?: CheckinStatus,
  ) => Promise<CheckinResult | null>;
  isCheckinDay: boolean;
  moodDays: number[];
  currentWeekLabel: string;
  clearError: () => void;
}

/** Submitting this week's check-in for the signed-in member. */
export function useCheckin(): UseCheckinResult {
  const { uid, orgId, user } = useAuth();
  const { org, isLoading: isOrgLoading } = useOrg();
  const [isSubmitting, setIsSubmitting] = useState(false);
  const [error, setError] = useState<Error | null>(null);
  const inFlight = useRef(false);

  const submitCheckin = useCallback<UseCheckinResult['submitCheckin']>(
    async (answers, status = 'working') => {
      if (!org || !user || !uid || !orgId) {
        setError(new Error(ORG_NOT_LOADED_MESSAGE));
        return null;
      }
      // One submission at a time: a double click must not send two transactions.
      if (inFlight.current) return null;
      inFlight.current = true;
      setIsSubmitting(true);
      setError(null);
      try {
        return await submitCheckinToBackend({ orgId, uid, member: user, answers, status });
      } catch (failure) {
        setError(failure instanceof Error ? failure : new Error(String(failure)));
        return null;
      } finally {
        inFlight.current = false;
        setIsSubmitting(false);
      }
    },
    [org, user, uid, orgId],
  );

  const clearError = useCallback(() => setError(null), []);
  const moodDays = useMemo(() => getMoodDays(org), [org]);

  return {
    isSubmitting,
    isOrgReady: !isOrgLoading && org !== null && user !== null,
    error,
    errorCode: error instanceof CheckinError ? error.code : null,
    submitCheckin,
    isCheckinDay: isMoodDayToday(moodDays),
    moodDays,
    currentWeekLabel: formatWeekKey(getWeekInfo().weekKey),
    clearError,
  };
}

// The statistics documents under orgs/{orgId}/managerStats: read and followed by id only.
import { getDoc, onSnapshot } from '@quorvel/backend-client';

import { typedDoc, type OrgId } from '../../../core';
import type { AnalyticsDocument, PulseDocument, WeeklyStatsDocument } from './types';

const managerStats = (orgId: OrgId) => `orgs/${orgId}/managerStats`;
const scopeName = (scope: string | null) => scope ?? 'global';

export const pulseDocId = (scope: string | null) => `pulse_${scopeName(scope)}`;
export const weeklyDocId = (scope: string | null, weekId: string) =>
  `weekly_${scopeName(scope)}_${weekId}`;
export const analyticsDocId = (scope: string | null) => `analytics_${scopeName(scope)}`;

type OnError = (error: Error) => void;

function follow<T>(
  orgId: OrgId,
  id: string,
  onData: (data: T | null) => void,
  onError: OnError,
  tag: string,
): () => void {
  return onSnapshot(
    typedDoc<T>(managerStats(orgId), id),
    (snapshot) => onData(snapshot.data() ?? null),
    (error) => {
      console.error(`[managerStats] ${tag} subscription error:`, error);
      onError(error);
    },
  );
}

async function fetchOne<T>(orgId: OrgId, id: string): Promise<T | null> {
  const snapshot = await getDoc(typedDoc<T>(managerStats(orgId), id));
  return snapshot.data() ?? null;
}

export const subscribeToManagerPulse = (
  orgId: OrgId,
  scope: string | null,
  onData: (data: PulseDocument | null) => void,
  onError: OnError,
) => follow(orgId, pulseDocId(scope), onData, onError, 'Pulse');

export const subscribeToManagerWeeklyStats = (
  orgId: OrgId,
  scope: string | null,
  weekId: string,
  onData: (data: WeeklyStatsDocument | null) => void,
  onError: OnError,
) => follow(orgId, weeklyDocId(scope, weekId), onData, onError, 'Weekly stats');

export const subscribeToWeeklyAnalytics = (
  orgId: OrgId,
  scope: string | null,
  onData: (data: AnalyticsDocument | null) => void,
  onError: OnError,
) => follow(orgId, analyticsDocId(scope), onData, onError, 'Weekly analytics');

export const fetchPulseDocument = (orgId: OrgId, scope: string | null) =>
  fetchOne<PulseDocument>(orgId, pulseDocId(scope));
export const fetchWeeklyStatsDocument = (orgId: OrgId, scope: string | null, weekId: string) =>
  fetchOne<WeeklyStatsDocument>(orgId, weeklyDocId(scope, weekId));
export const fetchAnalyticsDocument = (orgId: OrgId, scope: string | null) =>
  fetchOne<AnalyticsDocument>(orgId, analyticsDocId(scope));

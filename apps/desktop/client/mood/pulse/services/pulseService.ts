// The member's engagement snapshot, written each night by the backend.
import { onSnapshot, type Unsubscribe } from '@quorvel/backend-client';

import { readDate, typedDoc, type OrgId, type UserId } from '../../../core';

export interface PulseSnapshot {
  moodScore: number;
  previousScore: number | null;
  level: string;
  /** Absent, "driver_gate", or another value meaning the top gate. */
  regularityGate: string | null;
  recentActions: { at: Date }[];
}

export function readPulseSnapshot(data: Record<string, unknown>): PulseSnapshot {
  const number = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) ? value : null;
  const actions = Array.isArray(data.recentActions) ? data.recentActions : [];
  return {
    moodScore: number(data.moodScore) ?? 0,
    previousScore: number(data.previousScore),
    level: typeof data.level === 'string' ? data.level : '',
    regularityGate:
      typeof data.regularityGate === 'string' && data.regularityGate ? data.regularityGate : null,
    recentActions: actions
      .filter((action): action is { at: unknown } => !!action && typeof action === 'object')
      .map((action) => ({ at: readDate(action.at) })),
  };
}

/** Follows the snapshot; null while the backend has not computed one yet. */
export function subscribeToMyPulse(
  orgId: OrgId,
  uid: UserId,
  onResult: (snapshot: PulseSnapshot | null) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  return onSnapshot(
    typedDoc(`orgs/${orgId}/users/${uid}/engagement`, 'current'),
    (snapshot) => onResult(snapshot.exists() ? readPulseSnapshot(snapshot.data()) : null),
    onError,
  );
}

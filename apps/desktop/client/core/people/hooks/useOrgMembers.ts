import { onSnapshot, query, where } from '@quorvel/backend-client';
import { useMemo } from 'react';

import { COLLECTIONS } from '../../backend/collections';
import { bareErrorCode } from '../../backend/errors';
import { asUserId } from '../../backend/ids';
import { typedCollection } from '../../backend/refs';
import { useLive } from '../../live/useLive';
import { useAuthState } from '../../session/hooks/useAuth';
import { readDate } from '../../backend/readDate';
import { buildColleagues, type Colleague, type Invitation } from '../services/colleagues';
import type { MemberProfile } from '../types';

export interface OrgMembersState {
  members: Colleague[];
  isLoading: boolean;
  error: Error | null;
}

const NO_INVITATIONS: Invitation[] = [];

function readInvitation(id: string, data: Record<string, unknown>): Invitation {
  return {
    ...(data as Omit<Invitation, 'id' | 'expiresAt' | 'createdAt'>),
    id,
    expiresAt: data.expiresAt ? readDate(data.expiresAt) : null,
    createdAt: data.createdAt ? readDate(data.createdAt) : null,
  };
}

/** The colleague list, live: active members, with the pending and expired invitations when asked. */
export function useOrgMembers({ includeInvited = false } = {}): OrgMembersState {
  const { orgId } = useAuthState();
  const profiles = useLive<MemberProfile[]>(orgId, (onData, onError) =>
    onSnapshot(
      typedCollection<Omit<MemberProfile, 'id'>>(COLLECTIONS.users(orgId!)),
      (snapshot) => onData(snapshot.docs.map((doc) => ({ ...doc.data(), id: asUserId(doc.id) }))),
      onError,
    ),
  );
  const invitations = useLive<Invitation[]>(includeInvited ? orgId : null, (onData, onError) =>
    onSnapshot(
      query(
        typedCollection<Record<string, unknown>>(COLLECTIONS.invitations(orgId!)),
        where('status', 'in', ['pending', 'expired']),
      ),
      (snapshot) => onData(snapshot.docs.map((doc) => readInvitation(doc.id, doc.data()))),
      (error) => {
        // A member who may not see invitations still gets the colleagues.
        if (bareErrorCode(error) === 'permission-denied') onData(NO_INVITATIONS);
        else onError(error);
      },
    ),
  );

  const waiting = profiles.isLoading || (includeInvited && invitations.isLoading);
  const members = useMemo(
    () =>
      waiting || !profiles.data
        ? []
        : buildColleagues(profiles.data, invitations.data ?? NO_INVITATIONS),
    [waiting, profiles.data, invitations.data],
  );
  return {
    members,
    isLoading: waiting && !profiles.error && !invitations.error,
    error: profiles.error ?? invitations.error,
  };
}

import { useMemo } from 'react';

import type { OrgId } from '../../backend/ids';
import { useRead } from '../../live/useLive';
import { useAuthState } from '../../session/hooks/useAuth';
import { listOrgUsers } from '../services/profiles';
import type { MemberProfile } from '../types';

// Views opened together share one read of the directory; a later view reads it again.
const SHARED_FOR_MS = 30_000;
const reads = new Map<OrgId, { at: number; profiles: Promise<MemberProfile[]> }>();

function readDirectory(orgId: OrgId): Promise<MemberProfile[]> {
  const held = reads.get(orgId);
  if (held && Date.now() - held.at < SHARED_FOR_MS) return held.profiles;
  const profiles = listOrgUsers(orgId).catch((error: unknown) => {
    reads.delete(orgId);
    throw error;
  });
  reads.set(orgId, { at: Date.now(), profiles });
  return profiles;
}

const collator = new Intl.Collator('fr', { sensitivity: 'base' });
const NONE: MemberProfile[] = [];

export interface OrgUsersState {
  users: MemberProfile[];
  isLoading: boolean;
}

/** The organisation's active members, by display name; an empty list when the read fails. */
export function useOrgUsers(): OrgUsersState {
  const { orgId } = useAuthState();
  const read = useRead(orgId, () => readDirectory(orgId!));
  const users = useMemo(
    () =>
      (read.data ?? NONE)
        .filter((user) => user.isActive === true)
        .sort((a, b) => collator.compare(a.displayName ?? '', b.displayName ?? '')),
    [read.data],
  );
  if (read.error) console.error('[useOrgUsers] directory read failed:', read.error);
  return { users, isLoading: read.isLoading };
}

/** A member's name as colleagues see it: pseudonym, else display name. */
export function shownName(user: Pick<MemberProfile, 'pseudo' | 'displayName'>): string {
  return user.pseudo?.trim() || user.displayName?.trim() || 'Utilisateur';
}

/** Names of the active members by user id (empty while loading or after a failure). */
export function useUserNames(): ReadonlyMap<string, string> {
  const { users } = useOrgUsers();
  return useMemo(() => new Map(users.map((user) => [user.id, shownName(user)])), [users]);
}

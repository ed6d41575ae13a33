import { useMemo } from 'react';

import { shownName, useOrgUsers } from './useOrgUsers';

/** A member's name and picture, as other members see them. */
export interface MemberName {
  name: string;
  photoURL?: string | null;
}

/** Names and pictures of the organisation's members, by user id; empty until the directory is read. */
export function useMemberNames(): ReadonlyMap<string, MemberName> {
  const { users } = useOrgUsers();
  return useMemo(
    () =>
      new Map(users.map((user) => [user.id, { name: shownName(user), photoURL: user.photoURL }])),
    [users],
  );
}

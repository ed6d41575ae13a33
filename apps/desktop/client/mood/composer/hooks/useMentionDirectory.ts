// What the composer and the rich-text display know about the organisation: members by name,
// services and their member counts.
import { useMemo } from 'react';

import { useOrg, useOrgUsers } from '../../../core';
import type { MemberEntry, ServiceNode } from '../services/composerText';

export interface MentionDirectory {
  members: MemberEntry[];
  services: ServiceNode[];
  /** The member whose display name is `name`. */
  memberNamed: (name: string) => (MemberEntry & { firstName?: string; lastName?: string }) | null;
  /** Members in the subtree of the first active service named `name`, or null when none. */
  serviceMembers: (name: string) => number | null;
}

export function useMentionDirectory(): MentionDirectory {
  const { users } = useOrgUsers();
  const { services } = useOrg();
  return useMemo(() => {
    const members: MemberEntry[] = users.map((user) => ({
      uid: user.id,
      displayName: user.displayName?.trim() || user.pseudo?.trim() || 'Utilisateur',
      photoURL: user.photoURL ?? null,
      serviceIds: user.serviceIds ?? [],
      primaryServiceId: user.primaryServiceId ?? null,
    }));
    const nodes: ServiceNode[] = services.map((s) => ({
      id: s.id,
      name: s.name,
      parentId: s.parentId,
    }));
    const byName = new Map(users.map((u) => [u.displayName?.trim() ?? '', u] as const));
    return {
      members,
      services: nodes,
      memberNamed: (name) => {
        const user = byName.get(name);
        if (!user) return null;
        const entry = members.find((m) => m.uid === user.id) ?? null;
        const extra = user as { firstName?: string; lastName?: string };
        return entry && { ...entry, firstName: extra.firstName, lastName: extra.lastName };
      },
      serviceMembers: (name) => {
        const first = nodes.find((s) => s.name === name);
        if (!first) return null;
        const subtree = new Set([first.id]);
        let grew = true;
        while (grew) {
          grew = false;
          for (const s of nodes) {
            if (s.parentId && subtree.has(s.parentId) && !subtree.has(s.id)) {
              subtree.add(s.id);
              grew = true;
            }
          }
        }
        return members.filter(
          (m) =>
            m.serviceIds.some((id) => subtree.has(id)) ||
            (m.primaryServiceId !== null && subtree.has(m.primaryServiceId)),
        ).length;
      },
    };
  }, [users, services]);
}

import type { MemberProfile } from '../../people/types';

/** The account card's initials: the first two characters of the pseudonym, else of the name. */
export function accountInitials(user: Pick<MemberProfile, 'pseudo' | 'displayName'>): string {
  const source = user.pseudo || user.displayName || '';
  return source ? source.slice(0, 2).toUpperCase() : '?';
}

export function accountName(user: Pick<MemberProfile, 'pseudo' | 'displayName'>): string {
  return user.pseudo || user.displayName || 'Utilisateur';
}

export function roleBadge(user: Pick<MemberProfile, 'role' | 'isManager'>): string {
  if (user.role === 'admin') return 'Admin';
  if (user.role === 'manager' || user.isManager) return 'Manager';
  return 'Collaborateur';
}

/** "Service": the name of the primary service among the active ones. */
export function serviceLabel(
  primaryServiceId: string | null | undefined,
  findService: (id: string) => { name: string } | undefined,
): string {
  if (!primaryServiceId) return 'Non assigne';
  return findService(primaryServiceId)?.name ?? 'Inconnu';
}

// The colleague list: active members, then the people invited who have not joined yet.
import type { MemberProfile } from '../types';

export type ColleagueStatus = 'active' | 'invited' | 'expired';

/** An invitation of `orgs/{orgId}/invitations`, as the list reads it. */
export interface Invitation {
  id: string;
  email?: string;
  firstName?: string;
  lastName?: string;
  status?: string;
  expiresAt?: Date | null;
  createdAt?: Date | null;
  remindersSent?: unknown[];
  manualRemindersSent?: unknown[];
  renewCount?: number;
}

export interface Colleague {
  /** The user id of a member, the invitation id of an invited person. */
  id: string;
  status: ColleagueStatus;
  displayName: string;
  email: string;
  photoURL?: string | null;
  profile?: MemberProfile;
  invitation?: Invitation;
}

const STATUS_ORDER: Record<ColleagueStatus, number> = { active: 0, invited: 1, expired: 2 };
const collator = new Intl.Collator('fr', { sensitivity: 'base' });

/** "Expiré" when the invitation says so or its date has passed. */
function invitationStatus(invitation: Invitation, now: Date): ColleagueStatus {
  if (invitation.status === 'expired') return 'expired';
  if (invitation.expiresAt && invitation.expiresAt.getTime() < now.getTime()) return 'expired';
  return 'invited';
}

export function buildColleagues(
  profiles: readonly MemberProfile[],
  invitations: readonly Invitation[],
  now: Date = new Date(),
): Colleague[] {
  const list: Colleague[] = profiles
    .filter((profile) => profile.isActive === true)
    .map((profile) => ({
      id: profile.id,
      status: 'active',
      displayName: profile.displayName ?? profile.pseudo ?? '',
      email: profile.email ?? '',
      photoURL: profile.photoURL,
      profile,
    }));
  const emails = new Set(list.map((c) => c.email.toLowerCase()).filter(Boolean));
  for (const invitation of invitations) {
    if (invitation.status === 'accepted' || invitation.status === 'rejected') continue;
    const email = invitation.email?.trim();
    if (!email || emails.has(email.toLowerCase())) continue;
    emails.add(email.toLowerCase());
    const name = [invitation.firstName, invitation.lastName].filter(Boolean).join(' ');
    list.push({
      id: invitation.id,
      status: invitationStatus(invitation, now),
      displayName: name || email,
      email,
      invitation,
    });
  }
  return list.sort(
    (a, b) =>
      STATUS_ORDER[a.status] - STATUS_ORDER[b.status] ||
      collator.compare(a.displayName, b.displayName),
  );
}

/** Initials of a name: the first letter of its first two words, in capitals. */
export function nameInitials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join('');
  return letters || '?';
}

/** Whole days left before the invitation expires (0 when passed or unknown). */
export function daysLeft(invitation: Invitation | undefined, now: Date = new Date()): number {
  if (!invitation?.expiresAt) return 0;
  return Math.max(0, Math.ceil((invitation.expiresAt.getTime() - now.getTime()) / 86_400_000));
}

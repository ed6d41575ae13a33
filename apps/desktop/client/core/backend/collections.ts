// Collection path builders, relative to the database root.
import type { OrgId, UserId } from './ids';

export const COLLECTIONS = {
  orgs: () => 'orgs',
  services: (orgId: OrgId) => `orgs/${orgId}/services`,
  users: (orgId: OrgId) => `orgs/${orgId}/users`,
  notifications: (orgId: OrgId, uid: UserId) => `orgs/${orgId}/users/${uid}/notifications`,
  ledger: (orgId: OrgId, uid: UserId) => `orgs/${orgId}/users/${uid}/ledger`,
  checkins: (orgId: OrgId) => `orgs/${orgId}/checkins`,
  zerezuzors: (orgId: OrgId) => `orgs/${orgId}/zerezuzors`,
  checkinLocks: (orgId: OrgId) => `orgs/${orgId}/checkinLocks`,
  wallets: (orgId: OrgId) => `orgs/${orgId}/wallets`,
  gifts: (orgId: OrgId) => `orgs/${orgId}/gifts`,
  stats: (orgId: OrgId) => `orgs/${orgId}/stats`,
  managerScopes: (orgId: OrgId) => `orgs/${orgId}/managerScopes`,
  coinEvents: (orgId: OrgId, uid: UserId) => `orgs/${orgId}/users/${uid}/coinEvents`,
  events: (orgId: OrgId) => `orgs/${orgId}/events`,
  rsvps: (orgId: OrgId, eventId: string) => `orgs/${orgId}/events/${eventId}/rsvps`,
  eventVotes: (orgId: OrgId, eventId: string) => `orgs/${orgId}/events/${eventId}/votes`,
  eventComments: (orgId: OrgId, eventId: string) => `orgs/${orgId}/events/${eventId}/comments`,
  eventPhotos: (orgId: OrgId, eventId: string) => `orgs/${orgId}/events/${eventId}/photos`,
  eventFeedback: (orgId: OrgId, eventId: string) => `orgs/${orgId}/events/${eventId}/feedback`,
  invitations: (orgId: OrgId) => `orgs/${orgId}/invitations`,
  teamGifts: (orgId: OrgId) => `orgs/${orgId}/teamGifts`,
  teamGiftContributions: (orgId: OrgId, teamGiftId: string) =>
    `orgs/${orgId}/teamGifts/${teamGiftId}/contributions`,
} as const;

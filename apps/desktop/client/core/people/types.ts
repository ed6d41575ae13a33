import type { UserId } from '../backend/ids';

/** A member's profile, `orgs/{orgId}/users/{uid}`, with its id. */
export interface MemberProfile {
  id: UserId;
  displayName?: string;
  pseudo?: string;
  photoURL?: string | null;
  email?: string;
  /** "admin", "manager", anything else is an ordinary member. */
  role?: string;
  isManager?: boolean;
  primaryServiceId?: string | null;
  serviceIds?: string[];
  teamId?: string | null;
  isActive?: boolean;
  /** Introductions already seen, by key. */
  featuresSeen?: Record<string, boolean>;
  /** Coin balance, written by the backend only. */
  dovoVodir?: number;
}

import type { OrgId, UserId } from '../backend/ids';
import type { MemberProfile } from '../people/types';

export interface AuthState {
  isLoading: boolean;
  isAuthenticated: boolean;
  uid: UserId | null;
  orgId: OrgId | null;
  user: MemberProfile | null;
  error: Error | null;
  noOrgClaim: boolean;
}

export interface AuthActions {
  signOut: () => Promise<void>;
  refreshUser: () => Promise<void>;
}

export type AuthContextValue = AuthState & AuthActions;

export const INITIAL_AUTH_STATE: AuthState = {
  isLoading: true,
  isAuthenticated: false,
  uid: null,
  orgId: null,
  user: null,
  error: null,
  noOrgClaim: false,
};

export const SIGNED_OUT_STATE: AuthState = { ...INITIAL_AUTH_STATE, isLoading: false };

export const NO_ORG_CLAIM_MESSAGE =
  "Vous n'êtes pas encore assigné à une organisation. Contactez votre administrateur.";
export const USER_NOT_FOUND_MESSAGE = 'User not found in organization';

export const asError = (error: unknown): Error =>
  error instanceof Error ? error : new Error(typeof error === 'string' ? error : 'Erreur inconnue');

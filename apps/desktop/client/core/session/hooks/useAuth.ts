import { useContext } from 'react';

import type { OrgId, UserId } from '../../backend/ids';
import type { MemberProfile } from '../../people/types';
import { AuthActionsContext, AuthContext, AuthStateContext } from '../AuthContexts';
import type { AuthActions, AuthContextValue, AuthState } from '../authState';

export function useAuth(): AuthContextValue {
  const context = useContext(AuthContext);
  if (!context) throw new Error('useAuth must be used within an AuthProvider');
  return context;
}

export function useAuthState(): AuthState {
  const context = useContext(AuthStateContext);
  if (!context) throw new Error('useAuth must be used within an AuthProvider');
  return context;
}

export function useAuthActions(): AuthActions {
  const context = useContext(AuthActionsContext);
  if (!context) throw new Error('useAuth must be used within an AuthProvider');
  return context;
}

export type RequiredAuth = AuthContextValue & { uid: UserId; orgId: OrgId; user: MemberProfile };

/** For views that only exist for a signed-in member with a profile. */
export function useRequiredAuth(): RequiredAuth {
  const context = useAuth();
  if (!context.uid || !context.user || !context.orgId) {
    throw new Error('User must be authenticated to access this component');
  }
  return context as RequiredAuth;
}

// Test support: a signed-in member of "acme" for hooks that read the session contexts.
import type { ReactNode } from 'react';

import { asOrgId, asUserId } from '../../../core/backend';
import { AuthContext } from '../../../core/session/AuthContexts';
import type { AuthContextValue } from '../../../core/session/authState';

export const signedIn: AuthContextValue = {
  isLoading: false,
  isAuthenticated: true,
  uid: asUserId('u1'),
  orgId: asOrgId('acme'),
  user: { id: asUserId('u1'), primaryServiceId: 'svc-sales' },
  error: null,
  noOrgClaim: false,
  signOut: async () => {},
  refreshUser: async () => {},
};

export function SignedIn({ children }: { children: ReactNode }) {
  return <AuthContext.Provider value={signedIn}>{children}</AuthContext.Provider>;
}

// Renders views inside the session contexts with a given state, for component tests.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Routes, useLocation } from 'react-router-dom';

import { asOrgId, asUserId } from '../backend/ids';
import type { MemberProfile } from '../people/types';
import { AuthActionsContext, AuthContext, AuthStateContext } from '../session/AuthContexts';
import { INITIAL_AUTH_STATE, type AuthActions, type AuthState } from '../session/authState';
import { OrgProvider } from '../org/OrgProvider';
import { TooltipProvider } from '../ui/Tooltip';

export function signedInState(user: Partial<MemberProfile>): AuthState {
  return {
    ...INITIAL_AUTH_STATE,
    isLoading: false,
    isAuthenticated: true,
    uid: asUserId('u1'),
    orgId: asOrgId('o1'),
    user: { id: asUserId('u1'), ...user },
  };
}

/** Shows the current address, so tests can check redirects. */
export function CurrentAddress() {
  const { pathname, search } = useLocation();
  return <output data-testid="address">{pathname + search}</output>;
}

const NO_ACTIONS = { signOut: async () => {}, refreshUser: async () => {} };

/** The session contexts holding `state`, around `children`. */
export function SessionProviders({
  state,
  actions = NO_ACTIONS,
  children,
}: {
  state: AuthState;
  actions?: AuthActions;
  children: ReactNode;
}) {
  return (
    <AuthStateContext.Provider value={state}>
      <AuthActionsContext.Provider value={actions}>
        <AuthContext.Provider value={{ ...state, ...actions }}>{children}</AuthContext.Provider>
      </AuthActionsContext.Provider>
    </AuthStateContext.Provider>
  );
}

export function renderWithSession(
  state: AuthState,
  address: string,
  routes: ReactNode,
  actions: AuthActions = NO_ACTIONS,
) {
  return render(
    <SessionProviders state={state} actions={actions}>
      <OrgProvider>
        <TooltipProvider>
          <MemoryRouter initialEntries={[address]}>
            <Routes>{routes}</Routes>
            <CurrentAddress />
          </MemoryRouter>
        </TooltipProvider>
      </OrgProvider>
    </SessionProviders>,
  );
}

import {
  getIdTokenResult,
  onAuthStateChanged,
  onSnapshot,
  signOut as signOutOfBackend,
} from '@quorvel/backend-client';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { auth } from '../backend/instances';
import { asOrgId, asUserId } from '../backend/ids';
import { getUser, profileRef } from '../people/services/profiles';
import { AuthActionsContext, AuthContext, AuthStateContext } from './AuthContexts';
import {
  asError,
  INITIAL_AUTH_STATE,
  NO_ORG_CLAIM_MESSAGE,
  SIGNED_OUT_STATE,
  USER_NOT_FOUND_MESSAGE,
  type AuthState,
} from './authState';

/** Holds who is signed in, their organisation and their live profile. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>(INITIAL_AUTH_STATE);
  // Each auth change gets a number, so a slow token read never overwrites a newer state.
  const latestChange = useRef(0);

  useEffect(
    () =>
      onAuthStateChanged(auth, async (firebaseUser) => {
        const change = ++latestChange.current;
        if (!firebaseUser) {
          setState(SIGNED_OUT_STATE);
          return;
        }
        const uid = asUserId(firebaseUser.uid);
        console.log('[AuthContext] Firebase user authenticated:', firebaseUser.uid);
        try {
          const token = await getIdTokenResult(firebaseUser, true);
          if (change !== latestChange.current) return;
          const claim = token.claims.orgId;
          console.log('[AuthContext] Token claims:', token.claims);
          console.log('[AuthContext] orgId claim:', claim);
          if (typeof claim === 'string' && claim !== '') {
            const orgId = asOrgId(claim);
            setState((previous) => ({
              ...previous,
              isAuthenticated: true,
              uid,
              orgId,
              noOrgClaim: false,
            }));
          } else {
            console.log('[AuthContext] No orgId claim found - user not assigned to organization');
            setState({
              isLoading: false,
              isAuthenticated: true,
              uid,
              orgId: null,
              user: null,
              error: new Error(NO_ORG_CLAIM_MESSAGE),
              noOrgClaim: true,
            });
          }
        } catch (error) {
          if (change !== latestChange.current) return;
          console.error('[AuthContext] Error getting token:', error);
          setState((previous) => ({
            ...previous,
            isAuthenticated: true,
            uid,
            error: asError(error),
            isLoading: false,
          }));
        }
      }),
    [],
  );

  const { uid, orgId } = state;
  useEffect(() => {
    if (!uid || !orgId) return undefined;
    console.log(`[AuthContext] Loading user from Firestore: ${uid} in org ${orgId}`);
    return onSnapshot(
      profileRef(orgId, uid),
      (snapshot) => {
        const data = snapshot.data();
        const user = data ? { ...data, id: asUserId(snapshot.id) } : null;
        if (user) console.log('[AuthContext] User found:', user.displayName, user.role);
        else console.log('[AuthContext] User not found in Firestore');
        setState((previous) => ({
          ...previous,
          user,
          isLoading: false,
          error: user ? null : new Error(USER_NOT_FOUND_MESSAGE),
        }));
      },
      (error) => {
        console.error('[AuthContext] Firestore error:', error);
        setState((previous) => ({ ...previous, error: asError(error), isLoading: false }));
      },
    );
  }, [uid, orgId]);

  const signOut = useCallback(async () => {
    try {
      await signOutOfBackend(auth);
    } catch (error) {
      setState((previous) => ({ ...previous, error: asError(error) }));
      throw error;
    }
  }, []);

  const refreshUser = useCallback(async () => {
    if (!uid || !orgId) return;
    try {
      const user = await getUser(orgId, uid);
      setState((previous) => ({ ...previous, user, error: null }));
    } catch (error) {
      setState((previous) => ({ ...previous, error: asError(error) }));
    }
  }, [uid, orgId]);

  const actions = useMemo(() => ({ signOut, refreshUser }), [signOut, refreshUser]);
  const combined = useMemo(() => ({ ...state, ...actions }), [state, actions]);

  return (
    <AuthStateContext.Provider value={state}>
      <AuthActionsContext.Provider value={actions}>
        <AuthContext.Provider value={combined}>{children}</AuthContext.Provider>
      </AuthActionsContext.Provider>
    </AuthStateContext.Provider>
  );
}

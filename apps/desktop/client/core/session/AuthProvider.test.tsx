import { act, cleanup, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { AuthContextValue } from './authState';

// The authentication service and the live profile are driven by the test.
const backend = vi.hoisted(() => ({
  authObserver: null as ((user: { uid: string } | null) => void) | null,
  tokenResult: vi.fn(),
  profileNext: null as ((snapshot: { id: string; data: () => unknown }) => void) | null,
  profileError: null as ((error: Error) => void) | null,
  profilePath: '',
  signOut: vi.fn(),
}));

vi.mock('../backend/instances', () => ({ auth: {}, db: {} }));
vi.mock('../people/services/profiles', () => ({
  profileRef: (orgId: string, uid: string) => ({ path: `orgs/${orgId}/users/${uid}` }),
  getUser: vi.fn(),
}));
vi.mock('@quorvel/backend-client', () => ({
  onAuthStateChanged: (_auth: unknown, observer: (user: { uid: string } | null) => void) => {
    backend.authObserver = observer;
    return () => {};
  },
  getIdTokenResult: (...args: unknown[]) => backend.tokenResult(...args),
  onSnapshot: (
    ref: { path: string },
    next: typeof backend.profileNext,
    error: typeof backend.profileError,
  ) => {
    backend.profilePath = ref.path;
    backend.profileNext = next;
    backend.profileError = error;
    return () => {
      backend.profileNext = null;
    };
  },
  signOut: () => backend.signOut(),
}));

const { AuthProvider } = await import('./AuthProvider');
const { useAuth } = await import('./hooks/useAuth');

const probe: { current: AuthContextValue | null } = { current: null };
function Probe() {
  const value = useAuth();
  useEffect(() => {
    probe.current = value;
  });
  return null;
}
const current = () => probe.current!;

const stateOf = () => {
  const { signOut: _s, refreshUser: _r, ...state } = current();
  return { ...state, error: state.error?.message ?? null };
};

async function signInAs(uid: string | null) {
  await act(async () => {
    backend.authObserver!(uid ? { uid } : null);
  });
}

describe('AuthProvider', () => {
  let log: ReturnType<typeof vi.spyOn>;
  let errorLog: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    log = vi.spyOn(console, 'log').mockImplementation(() => {});
    errorLog = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('starts loading and settles signed out without a user', async () => {
    expect(current().isLoading).toBe(true);
    await signInAs(null);
    expect(stateOf()).toEqual({
      isLoading: false,
      isAuthenticated: false,
      uid: null,
      orgId: null,
      user: null,
      error: null,
      noOrgClaim: false,
    });
  });

  it('resolves a member: claim, then the live profile', async () => {
    backend.tokenResult.mockResolvedValue({ claims: { orgId: 'acme', uid: 'u1' } });
    await signInAs('u1');

    expect(backend.tokenResult).toHaveBeenCalledWith({ uid: 'u1' }, true);
    expect(stateOf()).toMatchObject({
      isLoading: true,
      isAuthenticated: true,
      uid: 'u1',
      orgId: 'acme',
      noOrgClaim: false,
    });
    expect(backend.profilePath).toBe('orgs/acme/users/u1');
    expect(log).toHaveBeenCalledWith('[AuthContext] Firebase user authenticated:', 'u1');
    expect(log).toHaveBeenCalledWith('[AuthContext] Loading user from Firestore: u1 in org acme');

    act(() =>
      backend.profileNext!({ id: 'u1', data: () => ({ displayName: 'Léa', role: 'admin' }) }),
    );
    expect(stateOf()).toMatchObject({
      isLoading: false,
      user: { id: 'u1', displayName: 'Léa', role: 'admin' },
      error: null,
    });
    expect(log).toHaveBeenCalledWith('[AuthContext] User found:', 'Léa', 'admin');

    act(() => backend.profileNext!({ id: 'u1', data: () => undefined }));
    expect(stateOf()).toMatchObject({ user: null, error: 'User not found in organization' });
    expect(log).toHaveBeenCalledWith('[AuthContext] User not found in Firestore');

    act(() => backend.profileError!(new Error('permission refusée')));
    expect(stateOf()).toMatchObject({ isLoading: false, error: 'permission refusée' });
    expect(errorLog).toHaveBeenCalledWith('[AuthContext] Firestore error:', expect.any(Error));

    await signInAs(null);
    expect(backend.profileNext).toBeNull();
  });

  it('refuses entry without an organisation claim', async () => {
    backend.tokenResult.mockResolvedValue({ claims: { uid: 'u2' } });
    await signInAs('u2');
    expect(stateOf()).toEqual({
      isLoading: false,
      isAuthenticated: true,
      uid: 'u2',
      orgId: null,
      user: null,
      error: "Vous n'êtes pas encore assigné à une organisation. Contactez votre administrateur.",
      noOrgClaim: true,
    });
    expect(log).toHaveBeenCalledWith(
      '[AuthContext] No orgId claim found - user not assigned to organization',
    );
  });

  it('stores a failed token read and stops loading', async () => {
    backend.tokenResult.mockRejectedValue(
      Object.assign(new Error('réseau'), { code: 'auth/network-request-failed' }),
    );
    await signInAs('u3');
    expect(stateOf()).toMatchObject({
      isLoading: false,
      isAuthenticated: true,
      uid: 'u3',
      error: 'réseau',
    });
    expect(errorLog).toHaveBeenCalledWith('[AuthContext] Error getting token:', expect.any(Error));
  });

  it('keeps the member signed in with the error when signing out fails', async () => {
    backend.tokenResult.mockResolvedValue({ claims: { orgId: 'acme' } });
    await signInAs('u1');
    backend.signOut.mockRejectedValue(new Error('hors ligne'));
    await act(async () => {
      await expect(current().signOut()).rejects.toThrow('hors ligne');
    });
    expect(stateOf()).toMatchObject({ isAuthenticated: true, error: 'hors ligne' });
  });
});

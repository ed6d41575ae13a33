import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { Navigate, Route } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { MemberProfile } from '../people/types';
import { TEST_NAVIGATION } from '../testing/navigation';
import { signedInState, renderWithSession } from '../testing/renderWithSession';
import { INITIAL_AUTH_STATE, SIGNED_OUT_STATE, type AuthState } from '../session/authState';
import { ManagerAreaGuard } from '../viewMode/ManagerAreaGuard';

const markFeatureSeen = vi.fn();
vi.mock('../people/services/profiles', () => ({
  markFeatureSeen: (...args: unknown[]) => markFeatureSeen(...args),
  profileRef: () => ({}),
}));

// Live documents never arrive in these tests: the views must work without them.
vi.mock('@quorvel/backend-client', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  onSnapshot: () => () => {},
}));

const { default: MemberFrame } = await import('./MemberFrame');
const { EMPTY_FRAME_SLOTS } = await import('./slots');
const slots = { ...EMPTY_FRAME_SLOTS, navigation: TEST_NAVIGATION };

function page(name: string) {
  return <h1>{name}</h1>;
}

const routes = (
  <>
    <Route path="/login" element={page('Connexion')} />
    <Route element={<MemberFrame slots={slots} />}>
      <Route path="/dashboard" element={page('Accueil')} />
      <Route path="/account" element={page('Compte')} />
      <Route path="/manager" element={<ManagerAreaGuard />}>
        <Route index element={<Navigate to="/manager/live" replace />} />
        <Route path="/manager/live" element={page('Live Hebdo')} />
      </Route>
    </Route>
  </>
);

const renderFrame = (state: AuthState, address: string) =>
  renderWithSession(state, address, routes);
const address = () => screen.getByTestId('address').textContent;

describe('member frame gate', () => {
  afterEach(cleanup);

  it.each<[string, AuthState, string]>([
    ['loading', INITIAL_AUTH_STATE, 'Chargement...'],
    ['profile on its way', { ...signedInState({}), user: null }, 'Chargement du profil...'],
  ])('%s shows a spinner', (_name, state, text) => {
    renderFrame(state, '/dashboard');
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('sends a signed-out visitor to sign in', () => {
    renderFrame(SIGNED_OUT_STATE, '/dashboard');
    expect(address()).toBe('/login');
  });

  it('explains why a member without an organisation cannot enter, and signs out on the way back', async () => {
    const signOut = vi.fn(async () => {});
    const message =
      "Vous n'êtes pas encore assigné à une organisation. Contactez votre administrateur.";
    const state = {
      ...signedInState({}),
      user: null,
      orgId: null,
      noOrgClaim: true,
      error: new Error(message),
    };
    renderWithSession(state, '/dashboard', routes, { signOut, refreshUser: async () => {} });

    expect(screen.getByRole('heading', { name: 'Accès impossible' })).toBeTruthy();
    expect(screen.getByText(message)).toBeTruthy();
    await act(async () =>
      fireEvent.click(screen.getByRole('button', { name: 'Retour à la connexion' })),
    );
    expect(signOut).toHaveBeenCalledOnce();
    expect(address()).toBe('/login');
  });
});

describe('view mode and navigation', () => {
  afterEach(cleanup);

  it.each<[string, Partial<MemberProfile>, string, string]>([
    ['a member opening the manager area', { role: 'member' }, '/manager/live', '/dashboard'],
    ['a manager opening /manager', { role: 'manager' }, '/manager', '/manager/live'],
    [
      'an isManager member opening the manager area',
      { isManager: true },
      '/manager/live',
      '/manager/live',
    ],
  ])('%s lands on the right page', (_name, user, from, to) => {
    renderFrame(signedInState(user), from);
    expect(address()).toBe(to);
  });

  it.each([
    ['admin', true],
    ['manager', false],
  ])('the %s sees "Rapports": %s', (role, visible) => {
    renderFrame(signedInState({ role }), '/manager/live');
    expect(screen.queryByText('Rapports') !== null).toBe(visible);
    expect(screen.getByText('Collab')).toBeTruthy();
  });

  it('switches between the employee and manager frames', () => {
    renderFrame(signedInState({ role: 'manager' }), '/dashboard');
    expect(screen.getByText('Cette semaine')).toBeTruthy();
    fireEvent.click(screen.getByText('Manager'));
    expect(address()).toBe('/manager/live');
    expect(screen.queryByText('Cette semaine')).toBeNull();
    fireEvent.click(screen.getByText('Collab'));
    expect(address()).toBe('/dashboard');
  });

  it('offers no mode switch to an ordinary member', () => {
    renderFrame(signedInState({ role: 'member' }), '/dashboard');
    expect(screen.queryByText('Manager')).toBeNull();
  });

  it('shows initials, and hides an introduction dot at once when clicked even if saving fails', async () => {
    markFeatureSeen.mockRejectedValueOnce(new Error('refusé'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderFrame(
      signedInState({ displayName: 'ab', role: 'manager', featuresSeen: { pronos_intro: true } }),
      '/dashboard',
    );

    expect(screen.getByText('AB')).toBeTruthy();
    const dots = () =>
      screen.queryAllByTestId('feature-dot').map((dot) => dot.closest('a')?.textContent);
    expect(dots()).toEqual(['Challenges']);
    await act(async () => fireEvent.click(screen.getByText('Challenges')));
    expect(dots()).toEqual([]);
    expect(markFeatureSeen).toHaveBeenCalledWith('o1', 'u1', 'concours_intro');
    expect(error).toHaveBeenCalledWith('[Sidebar] markFeatureSeen failed:', expect.any(Error));
    fireEvent.click(screen.getByText('Manager'));
    fireEvent.click(screen.getByText('Collab'));
    expect(dots()).toEqual([]);
    error.mockRestore();
  });
});

describe('wall panel divider', () => {
  beforeEach(() => {
    vi.stubGlobal('innerWidth', 1200);
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  const wallWidth = () => screen.getByTestId('wall-panel').style.width;

  it.each([
    ['far right', 2000, '420px'],
    ['far left', -2000, '320px'],
    ['a little', 30, '370px'],
  ])('dragging %s sets the width to %s', (_name, delta, expected) => {
    renderFrame(signedInState({}), '/dashboard');
    expect(wallWidth()).toBe('340px');
    const divider = screen.getByTestId('wall-divider');
    fireEvent.mouseDown(divider, { clientX: 412 });
    fireEvent.mouseMove(window, { clientX: 412 });
    fireEvent.mouseMove(window, { clientX: 412 + delta });
    fireEvent.mouseUp(window);
    expect(wallWidth()).toBe(expected);
    fireEvent.mouseMove(window, { clientX: 0 });
    expect(wallWidth()).toBe(expected);
  });
});

import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { Link, Route } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { EMPTY_FRAME_SLOTS } from '../../../core';
import { FrameSlotsContext, renderWithSession, signedInState } from '../../../core/testing';

const markFeatureSeen = vi.fn(async (..._args: unknown[]) => {});
vi.mock('../../../core/people/services/profiles', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  markFeatureSeen: (...args: unknown[]) => markFeatureSeen(...args),
}));

// Live documents never arrive here: the mood tab stays on its loading state.
vi.mock('@quorvel/backend-client', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  onSnapshot: () => () => {},
  getDoc: () => new Promise(() => {}),
  getDocs: () => new Promise(() => {}),
}));

const { DashboardPage } = await import('./DashboardPage');

const EventsList = () => <p>Liste des événements</p>;
const slots = { ...EMPTY_FRAME_SLOTS, dashboardTabs: { events: EventsList } };

function renderDashboard(address: string, featuresSeen: Record<string, boolean> = {}) {
  return renderWithSession(
    signedInState({ featuresSeen }),
    address,
    <Route
      path="/dashboard"
      element={
        <FrameSlotsContext.Provider value={slots}>
          <Link to="/dashboard?tab=challenges">vers défis</Link>
          <Link to="/dashboard?tab=nope">vers rien</Link>
          <DashboardPage />
        </FrameSlotsContext.Provider>
      }
    />,
  );
}

const selectedTab = () =>
  screen
    .queryAllByRole('tab')
    .filter((tab) => tab.getAttribute('aria-selected') === 'true')
    .map((tab) => tab.textContent);
const shownTab = () => screen.getByRole('tabpanel').getAttribute('data-tab');
const address = () => screen.getByTestId('address').textContent;

describe('dashboard tabs', () => {
  afterEach(() => {
    cleanup();
    markFeatureSeen.mockClear();
  });

  it('shows its buttons in order; team gifts has none', () => {
    renderDashboard('/dashboard');
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual([
      'Mood',
      'Événements',
      'Jeux',
      'Pronos',
      'Challenges',
      'Défis',
    ]);
  });

  it.each<[string, string, string[]]>([
    ['/dashboard', 'mood', ['Mood']],
    ['/dashboard?tab=nope', 'mood', ['Mood']],
    ['/dashboard?tab=games&challengeId=c1', 'games', ['Jeux']],
    ['/dashboard?tab=teamgifts', 'teamgifts', []],
  ])('%s shows the %s tab', (start, tab, highlighted) => {
    renderDashboard(start);
    expect(shownTab()).toBe(tab);
    expect(selectedTab()).toEqual(highlighted);
  });

  it("shows an area's tab content, and an unbuilt feature's empty state", () => {
    renderDashboard('/dashboard?tab=events');
    expect(screen.getByText('Liste des événements')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Défis' }));
    expect(screen.getByTestId('tab-empty-state').textContent).toContain('Aucun défi');
  });

  it('replaces the address on a click and follows later addresses that name a tab', () => {
    renderDashboard('/dashboard?tab=games');
    fireEvent.click(screen.getByRole('tab', { name: 'Événements' }));
    expect(address()).toBe('/dashboard?tab=events');
    expect(shownTab()).toBe('events');
    fireEvent.click(screen.getByText('vers défis'));
    expect(shownTab()).toBe('challenges');
    fireEvent.click(screen.getByText('vers rien'));
    expect(shownTab()).toBe('challenges');
  });

  it('marks an introduction seen on the first click and hides its dot at once', async () => {
    renderDashboard('/dashboard', { concours_intro: true });
    const pronos = screen.getByRole('tab', { name: 'Pronos' });
    expect(pronos.querySelector('[data-testid="tab-feature-dot"]')).toBeTruthy();
    expect(screen.getAllByTestId('tab-feature-dot')).toHaveLength(1);
    await act(async () => fireEvent.click(pronos));
    expect(markFeatureSeen).toHaveBeenCalledWith('o1', 'u1', 'pronos_intro');
    expect(screen.queryAllByTestId('tab-feature-dot')).toHaveLength(0);
    fireEvent.click(screen.getByRole('tab', { name: 'Mood' }));
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Pronos' })));
    expect(markFeatureSeen).toHaveBeenCalledTimes(1);
  });

  it('logs a failed save and keeps the dot hidden', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    markFeatureSeen.mockRejectedValueOnce(new Error('refusé'));
    renderDashboard('/dashboard');
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Challenges' })));
    expect(logged).toHaveBeenCalledWith('[Dashboard] markFeatureSeen failed:', expect.any(Error));
    expect(
      screen.getByRole('tab', { name: 'Challenges' }).querySelector('[data-testid]'),
    ).toBeNull();
    logged.mockRestore();
  });
});

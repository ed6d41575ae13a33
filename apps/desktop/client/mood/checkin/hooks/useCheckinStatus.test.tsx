import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { WeeklyCheckinStatus } from '../services/checkinService';
import { getWeekInfo } from '../services/week';
import { SignedIn } from './hookTestSupport';
import { useCheckinStatus } from './useCheckinStatus';

const service = vi.hoisted(() => ({
  getWeeklyCheckinStatus: vi.fn(),
  subscribeToWeeklyCheckinStatus: vi.fn(),
}));
vi.mock('../services/checkinService', async (original) => ({
  ...(await original<typeof import('../services/checkinService')>()),
  ...service,
}));
vi.mock('../../../core', async (original) => ({
  ...(await original<object>()),
  useOrg: () => ({
    isLoading: false,
    org: { id: 'acme', settings: { moodDays: [1, 2, 3, 4, 5, 6, 7] } },
  }),
}));

/** Drives the one-off read and the live listener by hand. */
function backend() {
  let resolveRead!: (status: WeeklyCheckinStatus) => void;
  let rejectRead!: (error: unknown) => void;
  let push!: (status: WeeklyCheckinStatus) => void;
  const unsubscribe = vi.fn();
  service.getWeeklyCheckinStatus.mockReturnValue(
    new Promise((resolve, reject) => {
      resolveRead = resolve;
      rejectRead = reject;
    }),
  );
  service.subscribeToWeeklyCheckinStatus.mockImplementation((_org, _uid, onStatus) => {
    push = onStatus;
    return unsubscribe;
  });
  return {
    read: async (status: WeeklyCheckinStatus) => act(async () => resolveRead(status)),
    fail: async (error: unknown) => act(async () => rejectRead(error)),
    push: (status: WeeklyCheckinStatus) => act(() => push(status)),
    unsubscribe,
  };
}

const weekKey = getWeekInfo().weekKey;
const open: WeeklyCheckinStatus = { weekKey, canSubmit: true };
const done: WeeklyCheckinStatus = {
  weekKey,
  canSubmit: false,
  existingCheckin: {
    id: `u1_${weekKey}`,
    weekKey,
    weekStart: new Date(),
    submittedAt: new Date(),
    status: 'working',
    score: 4,
  },
};

describe('useCheckinStatus', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('is loading, then open for a check-in when the week has no document', async () => {
    const fake = backend();
    const { result } = renderHook(useCheckinStatus, { wrapper: SignedIn });
    expect(result.current).toMatchObject({ isLoading: true, isReady: false, canCheckin: false });

    await fake.read(open);
    expect(result.current).toMatchObject({
      isLoading: false,
      isReady: true,
      hasCheckedInThisWeek: false,
      canCheckin: true,
      isCheckinDay: true,
      weekKey,
      error: null,
    });
  });

  it('counts a failed read as not submittable until the listener tells the real state', async () => {
    const fake = backend();
    const { result } = renderHook(useCheckinStatus, { wrapper: SignedIn });
    await fake.fail(Object.assign(new Error('denied'), { code: 'permission-denied' }));
    expect(result.current).toMatchObject({
      hasCheckedInThisWeek: true,
      canCheckin: false,
      hasPermissionError: true,
      existingCheckin: null,
    });
    expect(result.current.error?.message).toBe(
      `Access denied to orgs/acme/checkins/u1_${weekKey}. Check Firestore rules or user status.`,
    );

    fake.push(open);
    expect(result.current).toMatchObject({
      hasCheckedInThisWeek: false,
      canCheckin: true,
      error: null,
    });
  });

  it('keeps the listener state when the one-off read answers later', async () => {
    const fake = backend();
    const { result } = renderHook(useCheckinStatus, { wrapper: SignedIn });
    fake.push(done);
    await fake.read(open);
    expect(result.current.hasCheckedInThisWeek).toBe(true);
    expect(result.current.existingCheckin?.score).toBe(4);
  });

  it('stops listening when the view goes away', async () => {
    const fake = backend();
    const { unmount } = renderHook(useCheckinStatus, { wrapper: SignedIn });
    unmount();
    expect(fake.unsubscribe).toHaveBeenCalledTimes(1);
  });
});

import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { CheckinError } from '../services/checkinErrors';
import { SignedIn } from './hookTestSupport';
import { useCheckin } from './useCheckin';

const service = vi.hoisted(() => ({ submitCheckin: vi.fn() }));
vi.mock('../services/checkinService', async (original) => ({
  ...(await original<typeof import('../services/checkinService')>()),
  ...service,
}));
const orgState = vi.hoisted(() => ({ current: { isLoading: false, org: null as object | null } }));
vi.mock('../../../core', async (original) => ({
  ...(await original<object>()),
  useOrg: () => orgState.current,
}));

describe('useCheckin', () => {
  afterEach(() => {
    cleanup();
    vi.resetAllMocks();
  });

  it('fails with "Organisation non chargee" before the organisation has loaded', async () => {
    orgState.current = { isLoading: true, org: null };
    const { result } = renderHook(useCheckin, { wrapper: SignedIn });
    expect(result.current.isOrgReady).toBe(false);
    await act(async () => {
      expect(await result.current.submitCheckin(undefined, 'sick')).toBeNull();
    });
    expect(result.current.error?.message).toBe('Organisation non chargee');
    expect(result.current.errorCode).toBeNull();
    expect(service.submitCheckin).not.toHaveBeenCalled();
  });

  it('passes the member to the service, keeps the CheckinError code and sends one submission at a time', async () => {
    orgState.current = { isLoading: false, org: { id: 'acme' } };
    let reject!: (error: Error) => void;
    service.submitCheckin.mockReturnValue(new Promise((_resolve, fail) => (reject = fail)));
    const { result } = renderHook(useCheckin, { wrapper: SignedIn });

    let first!: Promise<unknown>;
    await act(async () => {
      first = result.current.submitCheckin(undefined, 'on_leave');
      expect(await result.current.submitCheckin(undefined, 'on_leave')).toBeNull();
    });
    expect(result.current.isSubmitting).toBe(true);
    expect(service.submitCheckin).toHaveBeenCalledTimes(1);
    expect(service.submitCheckin).toHaveBeenCalledWith({
      orgId: 'acme',
      uid: 'u1',
      member: { id: 'u1', primaryServiceId: 'svc-sales' },
      answers: undefined,
      status: 'on_leave',
    });

    await act(async () => {
      reject(new CheckinError('ALREADY_CHECKED_IN'));
      await first;
    });
    expect(result.current.isSubmitting).toBe(false);
    expect(result.current.errorCode).toBe('ALREADY_CHECKED_IN');
    act(() => result.current.clearError());
    expect(result.current.error).toBeNull();
  });
});

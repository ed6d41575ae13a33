import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { SignedIn } from '../../checkin/hooks/hookTestSupport';
import { useCheckinHistory } from './useCheckinHistory';

const service = vi.hoisted(() => ({ listMyCheckins: vi.fn() }));
vi.mock('../services/historyService', async (original) => ({
  ...(await original<typeof import('../services/historyService')>()),
  ...service,
}));

describe('useCheckinHistory', () => {
  afterEach(() => {
    cleanup();
    vi.resetAllMocks();
  });

  it('reports a refused query with its description, and loads again on refresh', async () => {
    service.listMyCheckins.mockRejectedValueOnce(
      Object.assign(new Error('denied'), { code: 'permission-denied' }),
    );
    const { result } = renderHook(() => useCheckinHistory(), { wrapper: SignedIn });
    expect(result.current.isLoading).toBe(true);
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(service.listMyCheckins).toHaveBeenCalledWith('acme', 'u1', 24);
    expect(result.current.hasPermissionError).toBe(true);
    expect(result.current.error?.message).toBe(
      'Cannot query checkins. Check Firestore rules for: orgs/acme/checkins where userId == u1 orderBy weekStart desc limit 24',
    );

    const checkin = { id: 'u1_2025-W07', weekKey: '2025-W07', status: 'sick' };
    service.listMyCheckins.mockResolvedValueOnce([checkin]);
    act(() => result.current.refresh());
    expect(result.current.isLoading).toBe(true);
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toMatchObject({
      checkins: [checkin],
      error: null,
      hasPermissionError: false,
    });
  });
});

import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SessionProviders, signedInState } from '../../../core/testing';
import type { PendingCelebration } from '../services/celebration';
import type { Wallet } from '../services/walletService';
import { ARMING_DELAY_MS, FORGET_AFTER_MS, SHOWN_FOR_MS, useCelebration } from './useCelebration';

// The wallet's snapshots come from the test.
let deliver: (wallet: Wallet | null) => void = () => undefined;
vi.mock('../services/walletService', () => ({
  subscribeToWallet: (_org: string, _uid: string, onWallet: (wallet: Wallet | null) => void) => {
    deliver = onWallet;
    return () => undefined;
  },
  clearPendingCelebration: vi.fn(),
}));

const wrapper = ({ children }: { children: ReactNode }) => (
  <SessionProviders state={signedInState({})}>{children}</SessionProviders>
);

const checkin: PendingCelebration = { amount: 80, sources: ['checkin'], details: null };
const merged: PendingCelebration = {
  amount: 100,
  sources: ['checkin', 'zerezuzor'],
  details: null,
};

function setup(clearAnswers: boolean[] = []) {
  const effects = {
    confetti: vi.fn(),
    sound: vi.fn(),
    clear: vi.fn(async () => clearAnswers.shift() ?? true),
  };
  const hook = renderHook(() => useCelebration(effects), { wrapper });
  const snapshot = (pending: PendingCelebration | null) =>
    act(() => deliver({ balance: 0, pendingCelebration: pending }));
  const wait = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));
  return { hook, effects, snapshot, wait };
}

describe('celebration overlay', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('announces the first snapshot once, clears it, and closes after four seconds', async () => {
    const { hook, effects, snapshot, wait } = setup();
    snapshot(checkin);
    expect(hook.result.current.shown?.credit.amount).toBe(80);
    expect(effects.confetti).toHaveBeenCalledTimes(1);
    expect(effects.sound).toHaveBeenCalledTimes(1);
    expect(effects.clear).toHaveBeenCalledWith('o1', 'u1', checkin);
    await wait(SHOWN_FOR_MS);
    expect(hook.result.current.shown?.closing).toBe(true);
    await wait(FORGET_AFTER_MS);
    expect(hook.result.current.shown).toBeNull();
    snapshot(null); // the cleared wallet
    await wait(ARMING_DELAY_MS);
    expect(effects.confetti).toHaveBeenCalledTimes(1);
  });

  it('leaves credits of 0 or without amount alone', async () => {
    const { hook, effects, snapshot, wait } = setup();
    snapshot({ amount: 0, sources: ['checkin'] });
    await wait(ARMING_DELAY_MS);
    snapshot({ sources: ['checkin'] });
    expect(hook.result.current.shown).toBeNull();
    expect(effects.clear).not.toHaveBeenCalled();
  });

  it('waits for the next snapshot after arming for a credit of the first two seconds', async () => {
    const { hook, snapshot, wait } = setup();
    snapshot(null);
    snapshot(checkin);
    expect(hook.result.current.shown).toBeNull();
    await wait(ARMING_DELAY_MS);
    expect(hook.result.current.shown).toBeNull();
    snapshot(checkin);
    expect(hook.result.current.shown?.credit.amount).toBe(80);
  });

  it('announces a second credit merged while the first is shown, for what it added', async () => {
    // The first clear finds the record grown and leaves it; the second clears it.
    const { hook, effects, snapshot, wait } = setup([false, true]);
    snapshot(null);
    await wait(ARMING_DELAY_MS);
    snapshot(checkin);
    snapshot(merged);
    expect(hook.result.current.shown?.credit.amount).toBe(80);
    act(() => hook.result.current.close());
    await wait(FORGET_AFTER_MS);
    expect(hook.result.current.shown?.credit).toEqual({
      amount: 20,
      sources: ['zerezuzor'],
      details: null,
    });
    expect(effects.clear).toHaveBeenLastCalledWith('o1', 'u1', merged);
    await wait(SHOWN_FOR_MS + FORGET_AFTER_MS);
    expect(hook.result.current.shown).toBeNull();
    expect(effects.confetti).toHaveBeenCalledTimes(2);
  });
});

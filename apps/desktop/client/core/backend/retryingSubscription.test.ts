import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { subscribeWithRetryUsing, type Listen } from './retryingSubscription';

/** A stand-in for the live-query API: records every listener and lets the test drive it. */
function fakeListen() {
  const listeners: {
    onNext: (s: string) => void;
    onError: (e: Error) => void;
    attached: boolean;
  }[] = [];
  const listen: Listen<string, string> = (_query, onNext, onError) => {
    const entry = { onNext, onError, attached: true };
    listeners.push(entry);
    return () => {
      entry.attached = false;
    };
  };
  return {
    listen: vi.fn(listen),
    current: () => listeners[listeners.length - 1]!,
    attachedCount: () => listeners.filter((l) => l.attached).length,
  };
}

describe('subscribeWithRetry', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    error = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('retries ten times with growing waits, then gives up on the eleventh error', () => {
    const fake = fakeListen();
    subscribeWithRetryUsing(fake.listen, 'q', () => {}, 'BlindTest:Registrations');

    const expectedDelays = [3000, 6000, 12000, 24000, 30000, 30000, 30000, 30000, 30000, 30000];
    for (const [index, delay] of expectedDelays.entries()) {
      fake.current().onError(new Error('refusé'));
      vi.advanceTimersByTime(delay - 1);
      expect(fake.listen).toHaveBeenCalledTimes(index + 1);
      vi.advanceTimersByTime(1);
      expect(fake.listen).toHaveBeenCalledTimes(index + 2);
      expect(fake.attachedCount()).toBe(1);
    }
    expect(warn).toHaveBeenCalledTimes(10);
    expect(warn).toHaveBeenLastCalledWith(
      '[BlindTest:Registrations] Subscription error (attempt 10/10), retrying in 30000ms:',
      'refusé',
    );

    fake.current().onError(new Error('refusé'));
    vi.advanceTimersByTime(60_000);
    expect(fake.listen).toHaveBeenCalledTimes(11);
    expect(error).toHaveBeenCalledWith(
      '[BlindTest:Registrations] Max retries (10) reached, giving up.',
    );
    expect(fake.attachedCount()).toBe(0);
  });

  it('hands results to the callback and resets the count after each one', () => {
    const fake = fakeListen();
    const results: string[] = [];
    subscribeWithRetryUsing(fake.listen, 'q', (s) => results.push(s));

    for (let i = 0; i < 9; i += 1) {
      fake.current().onError(new Error('x'));
      vi.runOnlyPendingTimers();
    }
    fake.current().onNext('snapshot');
    fake.current().onError(new Error('x'));

    expect(results).toEqual(['snapshot']);
    expect(warn).toHaveBeenLastCalledWith(
      '[QueryRetry] Subscription error (attempt 1/10), retrying in 3000ms:',
      'x',
    );
  });

  it('cancelling during a wait leaves no listener and no pending wait', () => {
    const fake = fakeListen();
    const onResult = vi.fn();
    const cancel = subscribeWithRetryUsing(fake.listen, 'q', onResult);
    const first = fake.current();

    first.onError(new Error('x'));
    cancel();

    expect(fake.attachedCount()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    first.onError(new Error('late'));
    first.onNext('late');
    expect(fake.listen).toHaveBeenCalledTimes(1);
    expect(onResult).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
  });
});

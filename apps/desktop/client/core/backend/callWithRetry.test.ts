import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { callWithRetry } from './callWithRetry';

const failure = (code: string, message = 'échec') => Object.assign(new Error(message), { code });

/** An operation that fails with the given errors in turn, then succeeds with "ok". */
function operationFailing(...errors: Error[]) {
  return vi.fn(async () => {
    const next = errors.shift();
    if (next) throw next;
    return 'ok';
  });
}

describe('callWithRetry', () => {
  let info: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    info = vi.spyOn(console, 'info').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('returns the success after waits of 100 ms and 200 ms with two logs', async () => {
    const operation = operationFailing(failure('unavailable'), failure('functions/unavailable'));
    const result = callWithRetry(operation, 'sendTeamGift');

    await vi.advanceTimersByTimeAsync(99);
    expect(operation).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(operation).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(199);
    expect(operation).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);

    await expect(result).resolves.toBe('ok');
    expect(operation).toHaveBeenCalledTimes(3);
    expect(info.mock.calls).toEqual([
      ['[sendTeamGift] Network error, retry 1/2 in 100ms'],
      ['[sendTeamGift] Network error, retry 2/2 in 200ms'],
    ]);
  });

  it.each([
    ['unavailable', failure('unavailable'), 3],
    ['prefixed deadline-exceeded', failure('functions/deadline-exceeded'), 3],
    ['network-request-failed', failure('auth/network-request-failed'), 3],
    ['"offline" in the message, unlisted code', failure('internal', 'client is offline'), 3],
    ['"network" in the message, no code', new Error('network down'), 3],
    ['permission-denied', failure('permission-denied'), 1],
    ['invalid-argument', failure('invalid-argument', 'Montant invalide'), 1],
    ['a thrown non-error value', 'boom' as unknown as Error, 1],
  ])('%s: %i attempt(s), then the last error unchanged', async (_name, error, attempts) => {
    const operation = vi.fn(async () => {
      throw error;
    });
    const result = callWithRetry(operation);
    const settled = expect(result).rejects.toBe(error);
    await vi.runAllTimersAsync();
    await settled;
    expect(operation).toHaveBeenCalledTimes(attempts);
  });

  it('uses "callable" as the default label', async () => {
    const result = callWithRetry(operationFailing(failure('unavailable')));
    await vi.runAllTimersAsync();
    await expect(result).resolves.toBe('ok');
    expect(info).toHaveBeenCalledWith('[callable] Network error, retry 1/2 in 100ms');
  });
});

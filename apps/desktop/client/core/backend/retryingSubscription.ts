import { errorMessage } from './errors';

const MAX_RETRIES = 10;

/** Attaches a live listener; returns the function that detaches it. */
export type Listen<Q, S> = (
  query: Q,
  onNext: (snapshot: S) => void,
  onError: (error: Error) => void,
) => () => void;

export function retryDelay(failures: number): number {
  return Math.min(3000 * 2 ** (failures - 1), 30_000);
}

/**
 * Keeps a live query alive through listener errors: after each error it waits (3 s doubling up
 * to 30 s) and attaches a fresh listener. Every result resets the failure count; the eleventh
 * failure in a row gives up until the caller subscribes again. Returns the cancel function.
 */
export function subscribeWithRetryUsing<Q, S>(
  listen: Listen<Q, S>,
  query: Q,
  onResult: (snapshot: S) => void,
  label = 'QueryRetry',
): () => void {
  let stopped = false;
  let gaveUp = false;
  let failures = 0;
  let detach: (() => void) | null = null;
  let pendingRetry: ReturnType<typeof setTimeout> | null = null;

  const detachListener = () => {
    const current = detach;
    detach = null;
    current?.();
  };

  const attach = () => {
    const unsubscribe = listen(
      query,
      (snapshot) => {
        if (stopped || gaveUp) return;
        failures = 0;
        onResult(snapshot);
      },
      (error) => {
        if (stopped || gaveUp) return;
        failures += 1;
        if (failures > MAX_RETRIES) {
          console.error(`[${label}] Max retries (${MAX_RETRIES}) reached, giving up.`);
          gaveUp = true;
          detachListener();
          return;
        }
        const delay = retryDelay(failures);
        console.warn(
          `[${label}] Subscription error (attempt ${failures}/${MAX_RETRIES}), retrying in ${delay}ms:`,
          errorMessage(error),
        );
        pendingRetry = setTimeout(() => {
          pendingRetry = null;
          detachListener();
          attach();
        }, delay);
      },
    );
    // A listener may report synchronously, before `listen` returns.
    if (stopped || gaveUp) unsubscribe();
    else detach = unsubscribe;
  };

  attach();

  return () => {
    stopped = true;
    detachListener();
    if (pendingRetry !== null) clearTimeout(pendingRetry);
    pendingRetry = null;
  };
}

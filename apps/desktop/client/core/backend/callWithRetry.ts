import { bareErrorCode, errorMessage } from './errors';

const MAX_ATTEMPTS = 3;
const TRANSIENT_CODES = new Set(['unavailable', 'network-request-failed', 'deadline-exceeded']);

/** A failure worth trying again: the network dropped or the backend was briefly unreachable. */
export function isTransientFailure(error: unknown): boolean {
  if (TRANSIENT_CODES.has(bareErrorCode(error))) return true;
  const message = errorMessage(error);
  return message.includes('network') || message.includes('offline');
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Runs one callable call, trying again after 100 ms and 200 ms when it fails for a transient
 * reason. Any other failure, and the third transient one, reaches the caller unchanged.
 */
export async function callWithRetry<T>(
  operation: () => Promise<T>,
  label = 'callable',
): Promise<T> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await operation();
    } catch (error) {
      if (attempt >= MAX_ATTEMPTS - 1 || !isTransientFailure(error)) throw error;
      const delay = 100 * 2 ** attempt;
      console.info(
        `[${label}] Network error, retry ${attempt + 1}/${MAX_ATTEMPTS - 1} in ${delay}ms`,
      );
      await wait(delay);
    }
  }
}

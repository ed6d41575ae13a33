// Waiting and exponential back-off with jitter.

export function sleep(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

/** Delay before retry number `attempt` (0-based): base × 2^attempt, capped, with ±20 % jitter. */
export function backoffDelay(attempt: number, baseMs: number, maxMs: number): number {
  const delay = Math.min(maxMs, baseMs * 2 ** attempt);
  return Math.round(delay * (0.8 + Math.random() * 0.4));
}

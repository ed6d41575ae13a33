export const OFFLINE_MESSAGE = 'Pas de connexion internet';

/**
 * Fails at once, before any request, when the platform says the machine is offline. Without an
 * online flag (outside a browser) it passes.
 */
export function assertConnected(): void {
  const onLine = typeof navigator === 'undefined' ? undefined : navigator.onLine;
  if (onLine === false) throw new Error(OFFLINE_MESSAGE);
}

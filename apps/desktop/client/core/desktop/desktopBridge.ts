// The desktop program injects this object into every page before the page's scripts run; its
// presence is how the client knows it runs inside the program. In a browser it is absent and
// every desktop-only feature stays inert.
export interface DesktopBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Resolves to the function that stops listening. */
  listen<T = unknown>(event: string, handler: (event: { payload: T }) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __QUORVEL__?: DesktopBridge;
  }
}

export function getDesktopBridge(): DesktopBridge | null {
  if (typeof window === 'undefined') return null;
  return window.__QUORVEL__ ?? null;
}

export function isDesktopApp(): boolean {
  return getDesktopBridge() !== null;
}

/** Shows the unread count on the program's launcher icon; failures are ignored. */
export function setBadgeCount(count: number): void {
  const bridge = getDesktopBridge();
  if (!bridge) return;
  try {
    bridge.invoke('set_badge_count', { count }).catch(() => {});
  } catch {
    // the host may refuse synchronously; nothing to do
  }
}

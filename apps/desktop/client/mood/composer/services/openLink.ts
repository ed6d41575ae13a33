// Opens a member's link outside the app: through the desktop program's opener when it runs in
// it, else a new browser window that gets neither the opener nor the referrer.
import { getDesktopBridge } from '../../../core';
import { safeLink } from './richText';

export function openLink(candidate: string): void {
  const url = safeLink(candidate);
  if (!url) return;
  const bridge = getDesktopBridge();
  if (bridge) {
    bridge.invoke('opener:open_url', { url }).catch((error: unknown) => {
      console.error('[openLink] opener refused:', error);
    });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

// Root-level places for the desktop-platform components (phone redirect, deep links, update and
// open-in-desktop banners). Each renders nothing until its feature is built.
import type { ReactNode } from 'react';

export function MobileRedirect({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function DeepLinkHandler(): ReactNode {
  return null;
}

export function DesktopUpdateBanner(): ReactNode {
  return null;
}

export function OpenInDesktopAppBanner(): ReactNode {
  return null;
}

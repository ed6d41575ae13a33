import type { ReactNode } from 'react';
import { Toaster } from 'sonner';

import { OrgProvider } from './org/OrgProvider';
import { AuthProvider } from './session/AuthProvider';
import { ThemeProvider, useTheme } from './theme/ThemeProvider';
import { TooltipProvider } from './ui/Tooltip';

/** The providers mounted once for the whole client: theme, session, organisation and toasts. */
export function Providers({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider>
      <AuthProvider>
        <OrgProvider>
          <TooltipProvider delayDuration={200}>{children}</TooltipProvider>
        </OrgProvider>
      </AuthProvider>
      <Toasts />
    </ThemeProvider>
  );
}

function Toasts() {
  const { theme } = useTheme();
  return (
    <Toaster
      theme={theme}
      position="top-right"
      closeButton
      toastOptions={{
        style: {
          borderRadius: 12,
          padding: 16,
          fontSize: 14,
          background: 'var(--popover)',
          color: 'var(--popover-foreground)',
          border: '1px solid var(--border)',
        },
        classNames: {
          success: '[&_[data-icon]]:text-emerald-500',
          info: '[&_[data-icon]]:text-sky-500',
          warning: '[&_[data-icon]]:text-amber-500',
          error: '[&_[data-icon]]:text-red-500',
          loading: '[&_[data-icon]]:text-primary',
        },
      }}
    />
  );
}

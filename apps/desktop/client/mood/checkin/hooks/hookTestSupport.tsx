// Test support: a signed-in member of "acme" for hooks that read the session contexts.
import type { ReactNode } from 'react';

import { asOrgId } from '../../../core';
import { SessionProviders, signedInState } from '../../../core/testing';

const signedIn = { ...signedInState({ primaryServiceId: 'svc-sales' }), orgId: asOrgId('acme') };

export function SignedIn({ children }: { children: ReactNode }) {
  return <SessionProviders state={signedIn}>{children}</SessionProviders>;
}

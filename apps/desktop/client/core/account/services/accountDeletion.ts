import { httpsCallable } from '@quorvel/backend-client';

import { functions } from '../../backend/instances';

/** Deletes the member's account and what belongs to it; the session ends with it. */
export async function deleteMyAccount(): Promise<void> {
  await httpsCallable<Record<string, never>, unknown>(functions, 'deleteMyAccount')({});
}

/** The deletion is confirmed by typing the account's e-mail (case and outer spaces ignored). */
export function confirmsEmail(typed: string, email: string | undefined): boolean {
  const expected = (email ?? '').toLowerCase();
  return expected !== '' && typed.trim().toLowerCase() === expected;
}

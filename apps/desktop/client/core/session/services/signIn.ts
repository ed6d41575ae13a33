import {
  getIdTokenResult,
  httpsCallable,
  signInWithEmailAndPassword,
} from '@quorvel/backend-client';

import { auth, functions } from '../../backend/instances';

/** Signs in, then refreshes the ID token so that the organisation claim is current. */
export async function signIn(email: string, password: string): Promise<void> {
  const credential = await signInWithEmailAndPassword(auth, email, password);
  await getIdTokenResult(credential.user, true);
}

const LOGIN_MESSAGES: Record<string, string> = {
  'auth/invalid-email': 'Adresse email invalide.',
  'auth/user-not-found': 'Aucun compte avec cet email.',
  'auth/wrong-password': 'Email ou mot de passe incorrect.',
  'auth/invalid-credential': 'Email ou mot de passe incorrect.',
  'auth/too-many-requests': 'Trop de tentatives. Réessayez dans quelques minutes.',
};

export function loginErrorMessage(error: unknown): string {
  const code = (error as { code?: unknown } | null)?.code;
  return (
    (typeof code === 'string' && LOGIN_MESSAGES[code]) || 'Erreur de connexion. Veuillez réessayer.'
  );
}

/** Asks the backend to mail a reset link. Never retried: a second mail would confuse. */
export async function sendPasswordReset(email: string): Promise<void> {
  await httpsCallable<{ email: string }, unknown>(functions, 'sendPasswordReset')({ email });
}

export type ResetOutcome = { kind: 'sent' } | { kind: 'error'; message: string };

/** Unknown addresses look exactly like known ones, so accounts cannot be discovered. */
export function resetOutcome(error: unknown): ResetOutcome {
  const message = (error as { message?: unknown } | null)?.message;
  const text = typeof message === 'string' ? message : '';
  if (text.includes('user-not-found')) return { kind: 'sent' };
  return { kind: 'error', message: text || 'Une erreur est survenue' };
}

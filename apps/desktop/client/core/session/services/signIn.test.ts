import { describe, expect, it, vi } from 'vitest';

vi.mock('../../backend/instances', () => ({ auth: {}, functions: {} }));

const { loginErrorMessage, resetOutcome } = await import('./signIn');

describe('loginErrorMessage', () => {
  it.each([
    ['auth/invalid-email', 'Adresse email invalide.'],
    ['auth/user-not-found', 'Aucun compte avec cet email.'],
    ['auth/wrong-password', 'Email ou mot de passe incorrect.'],
    ['auth/invalid-credential', 'Email ou mot de passe incorrect.'],
    ['auth/too-many-requests', 'Trop de tentatives. Réessayez dans quelques minutes.'],
    ['auth/network-request-failed', 'Erreur de connexion. Veuillez réessayer.'],
    [undefined, 'Erreur de connexion. Veuillez réessayer.'],
  ])('%s → %s', (code, message) => {
    expect(loginErrorMessage(Object.assign(new Error('x'), { code }))).toBe(message);
  });
});

describe('resetOutcome', () => {
  it.each([
    [new Error('auth/user-not-found'), { kind: 'sent' }],
    [new Error('Service indisponible'), { kind: 'error', message: 'Service indisponible' }],
    [new Error(''), { kind: 'error', message: 'Une erreur est survenue' }],
    [null, { kind: 'error', message: 'Une erreur est survenue' }],
  ])('%o', (error, outcome) => {
    expect(resetOutcome(error)).toEqual(outcome);
  });
});

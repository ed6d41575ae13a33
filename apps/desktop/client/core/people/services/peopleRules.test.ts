import { describe, expect, it } from 'vitest';

import { asOrgId, asUserId } from '../../backend/ids';
import { confirmsEmail } from '../../account/services/accountDeletion';
import {
  accountInitials,
  accountName,
  roleBadge,
  serviceLabel,
} from '../../account/services/identity';
import { resendErrorMessage } from './invitations';
import { avatarPath, PSEUDO_LENGTH_MESSAGE, updateUserPseudo } from './profiles';

describe('updateUserPseudo', () => {
  it.each(['  ab  ', 'x'.repeat(51), '   '])('refuses %j before any write', async (pseudo) => {
    await expect(updateUserPseudo(asOrgId('o1'), asUserId('u1'), pseudo)).rejects.toMatchObject({
      message: PSEUDO_LENGTH_MESSAGE,
      code: 'invalid-argument',
      path: 'orgs/o1/users/u1',
    });
  });
});

describe('avatarPath', () => {
  it.each([
    ['photo.png', 'png'],
    ['mon.portrait.webp', 'webp'],
    ['sans-extension', 'jpg'],
    ['point-final.', 'jpg'],
  ])('%s is stored with the extension %s', (name, extension) => {
    expect(avatarPath(asOrgId('o1'), asUserId('u1'), name, 1700000000000)).toBe(
      `orgs/o1/users/u1/avatar/avatar_1700000000000.${extension}`,
    );
  });
});

describe('confirmsEmail', () => {
  it.each([
    ['LEA@Acme.fr  ', 'lea@acme.fr', true],
    ['lea@acme.fr', 'Lea@Acme.FR', true],
    ['lea@acme.f', 'lea@acme.fr', false],
    ['', '', false],
    ['', undefined, false],
  ])('%j for %j: %s', (typed, email, expected) => {
    expect(confirmsEmail(typed, email)).toBe(expected);
  });
});

describe('resendErrorMessage', () => {
  it.each([
    [
      { code: 'functions/resource-exhausted' },
      'Tu as déjà relancé cette personne récemment. Réessaie demain.',
    ],
    [{ code: 'not-found' }, "Cette invitation n'existe plus."],
    [{ code: 'internal' }, "L'envoi du mail a échoué, réessaie dans un instant."],
    [new Error('sans code'), "L'envoi du mail a échoué, réessaie dans un instant."],
    [{ code: 'unavailable', message: 'Serveur indisponible' }, 'Serveur indisponible'],
    [{ code: 'unavailable' }, 'Impossible de relancer cette personne. Réessaie.'],
  ])('%j → %s', (error, message) => {
    expect(resendErrorMessage(error)).toBe(message);
  });
});

describe('the account card', () => {
  it.each([
    [{ pseudo: 'lou', displayName: 'Louise Henry' }, 'LO', 'lou'],
    [{ displayName: 'Louise Henry' }, 'LO', 'Louise Henry'],
    [{}, '?', 'Utilisateur'],
  ])('%j: initials %s, name %s', (user, initials, name) => {
    expect(accountInitials(user)).toBe(initials);
    expect(accountName(user)).toBe(name);
  });

  it.each([
    [{ role: 'admin' }, 'Admin'],
    [{ role: 'manager' }, 'Manager'],
    [{ role: 'member', isManager: true }, 'Manager'],
    [{ role: 'member' }, 'Collaborateur'],
  ])('%j is shown as %s', (user, badge) => {
    expect(roleBadge(user)).toBe(badge);
  });

  it('names the service, unknown or missing', () => {
    const find = (id: string) => (id === 'dev' ? { name: 'Développement' } : undefined);
    expect(serviceLabel('dev', find)).toBe('Développement');
    expect(serviceLabel('gone', find)).toBe('Inconnu');
    expect(serviceLabel(null, find)).toBe('Non assigne');
  });
});

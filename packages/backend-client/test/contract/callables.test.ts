// Callable functions against the real server: results and the error codes callers see.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BackendError, httpsCallable } from '../../src/index';
import { addMember, createOrganisation, invite, PASSWORD } from './support/accounts';
import { closeClients, newClient, signedInClient, type Client } from './support/clients';
import { startServer, type TestServer } from './support/server';
import { memberClient, ORG } from './support/world';
import type { AppInternals } from '../../src/app/app';

const server: TestServer = await startServer();

afterAll(async () => {
  await closeClients();
  await server.stop();
});

async function codeOf(client: Client, name: string, data: unknown): Promise<string> {
  const error = await httpsCallable(
    client.functions,
    name,
  )(data).then(
    () => new Error('expected a failure'),
    (caught: unknown) => caught,
  );
  expect(error).toBeInstanceOf(BackendError);
  expect((error as BackendError).message).not.toBe('');
  return (error as BackendError).code;
}

describe('callables', () => {
  it('answers a public callable with its result object', async () => {
    const reset = httpsCallable<{ email: string }, Record<string, never>>(
      newClient(server).functions,
      'sendPasswordReset',
    );
    expect(await reset({ email: 'personne@exemple.fr' })).toEqual({ data: {} });
  });

  it.for([
    ['functions/not-found', 'an unknown callable', 'anonymous', 'noSuchFunction', {}],
    [
      'functions/invalid-argument',
      'a bad payload',
      'anonymous',
      'sendPasswordReset',
      { email: 42 },
    ],
    ['functions/unauthenticated', 'a signed-out caller', 'anonymous', 'deleteMyAccount', {}],
    [
      'functions/unauthenticated',
      'a forged token',
      'forged',
      'sendPasswordReset',
      { email: 'a@b.fr' },
    ],
    [
      'functions/invalid-argument',
      'a message over 280 characters',
      'member',
      'resendInvitation',
      { orgId: ORG, invitationId: 'inv1', customMessage: 'x'.repeat(281) },
    ],
  ] as const)('reports %s for %s', async ([code, _what, who, name, data]) => {
    const client = who === 'member' ? await memberClient(server, 'lea') : newClient(server);
    if (who === 'forged') (client.app as AppInternals).getToken = async () => 'e30.e30.c2ln';
    expect(await codeOf(client, name, data)).toBe(code);
  });
});

describe('invitations re-sent by real members', () => {
  const members: Partial<Record<'lea' | 'bob', Client>> = {};
  let invitationId = '';

  beforeAll(async () => {
    await createOrganisation(server, 'acme');
    await createOrganisation(server, 'beta');
    await addMember(server, 'acme', 'lea@acme.fr');
    await addMember(server, 'beta', 'bob@beta.fr');
    invitationId = await invite(server, 'acme', 'paul@acme.fr');
    members.lea = await signedInClient(server, 'lea@acme.fr', PASSWORD);
    members.bob = await signedInClient(server, 'bob@beta.fr', PASSWORD);
  });

  it('re-sends a pending invitation, then asks to wait before the next one', async () => {
    const resend = httpsCallable(members.lea!.functions, 'resendInvitation');
    const sent = await resend({ orgId: 'acme', invitationId, customMessage: 'On t’attend !' });
    expect(sent.data).toEqual(expect.any(Object));
    expect(await codeOf(members.lea!, 'resendInvitation', { orgId: 'acme', invitationId })).toBe(
      'functions/resource-exhausted',
    );
  });

  it.each([
    ['functions/not-found', 'an unknown invitation', 'lea', 'acme', 'inconnue'],
    ['functions/permission-denied', 'a member of another organisation', 'bob', 'acme', ''],
    ['functions/permission-denied', 'an organisation the caller is not in', 'lea', 'beta', ''],
    ['functions/invalid-argument', 'a missing invitation id', 'lea', 'acme', undefined],
  ] as const)('reports %s for %s', async (code, _what, who, orgId, id) => {
    const data = { orgId, invitationId: id === '' ? invitationId : id };
    expect(await codeOf(members[who]!, 'resendInvitation', data)).toBe(code);
  });
});

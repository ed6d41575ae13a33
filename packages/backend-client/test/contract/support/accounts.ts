// Real accounts made with the server's admin commands, as an operator would make them.
import type { TestServer } from './server';

export const PASSWORD = 'Motdepasse-solide-42';

export async function createOrganisation(server: TestServer, org: string): Promise<void> {
  await server.admin('org', 'create', '--id', org, '--name', org.toUpperCase());
}

/** Adds a member with PASSWORD (account, profile and wallet); returns the uid. */
export function addMember(server: TestServer, org: string, email: string): Promise<string> {
  return server.adminWithInput(
    PASSWORD,
    ...['member', 'add', '--org', org, '--email', email, '--first-name', 'Test'],
    '--password-stdin',
  );
}

/** Takes a member out of an organisation: the account loses its orgId claim at the next refresh. */
export async function removeMember(server: TestServer, org: string, email: string): Promise<void> {
  await server.admin('member', 'remove', '--org', org, '--member', email);
}

/** An account that belongs to no organisation; returns the uid. */
export function createAccount(server: TestServer, email: string): Promise<string> {
  return server.adminWithInput(
    PASSWORD,
    ...['account', 'create', '--email', email, '--password-stdin'],
  );
}

/** Invites an address to an organisation; returns the invitation id. */
export function invite(server: TestServer, org: string, email: string): Promise<string> {
  return server.admin('invite', '--org', org, '--email', email);
}

/** Sets a new password: every open session of the account ends. */
export function changePassword(server: TestServer, email: string, password: string) {
  return server.adminWithInput(password, 'reset-password', '--email', email, '--password-stdin');
}

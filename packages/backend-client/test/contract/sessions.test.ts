// Sessions against the real server: refresh tokens rotate and a reused one ends the session; a
// live connection lives as long as its token and follows revocations. The server answers a
// retired refresh token with a successor for no time at all here, so that any reuse shows.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  doc,
  getIdToken,
  onAuthStateChanged,
  onSnapshot,
  signInWithEmailAndPassword,
  updateDoc,
  type DocumentSnapshot,
  type User,
} from '../../src/index';
import { addMember, createOrganisation, PASSWORD, removeMember } from './support/accounts';
import { closeClients, newClient, Recorder, signedInClient } from './support/clients';
import { startServer, type TestServer } from './support/server';

let server: TestServer;

beforeAll(async () => {
  server = await startServer([], { env: { QUORVEL_TEST_REFRESH_REUSE_GRACE_SECONDS: '0' } });
  await createOrganisation(server, 'acme');
});

afterAll(async () => {
  await closeClients();
  await server?.stop();
});

function savedRefreshToken(name: string): string {
  const saved = JSON.parse(localStorage.getItem(`quorvel.auth:${server.url}:${name}`) ?? '{}') as {
    refreshToken?: string;
  };
  return saved.refreshToken ?? '';
}

async function refreshDirectly(refreshToken: string): Promise<Response> {
  return fetch(`${server.url}/v1/auth/refresh`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ refreshToken }),
  });
}

describe('refresh tokens', () => {
  it('rotate on every refresh; the retired one, used again, ends the session', async () => {
    await addMember(server, 'acme', 'rotation@acme.fr');
    const name = 'rotation';
    const client = newClient(server, name);
    await signInWithEmailAndPassword(client.auth, 'rotation@acme.fr', PASSWORD);
    const users = new Recorder<User | null>();
    onAuthStateChanged(client.auth, users.next);
    await users.take((u) => u !== null);
    const first = savedRefreshToken(name);

    await getIdToken(client.auth.currentUser!, true);
    const second = savedRefreshToken(name);
    expect(second).not.toBe(first);

    // A copy of the retired token, sent by someone else, ends the whole session…
    expect((await refreshDirectly(first)).status).toBe(401);
    // …so the member's own next refresh is refused and the library signs out.
    await expect(getIdToken(client.auth.currentUser!, true)).rejects.toMatchObject({
      code: 'auth/user-token-expired',
    });
    expect(await users.take()).toBeNull();
  });

  it('follows a refresh made by another window that shares the saved session', async () => {
    await addMember(server, 'acme', 'windows@acme.fr');
    const name = 'windows';
    const client = newClient(server, name);
    await signInWithEmailAndPassword(client.auth, 'windows@acme.fr', PASSWORD);
    const key = `quorvel.auth:${server.url}:${name}`;

    // The other window exchanges the saved token and saves its successor, as the library does.
    const answer = (await (await refreshDirectly(savedRefreshToken(name))).json()) as {
      refreshToken: string;
    };
    const saved = JSON.parse(localStorage.getItem(key)!) as Record<string, unknown>;
    localStorage.setItem(key, JSON.stringify({ ...saved, refreshToken: answer.refreshToken }));

    // This window must send the newest token, not the one it started with.
    await getIdToken(client.auth.currentUser!, true);
    expect(client.auth.currentUser).not.toBeNull();
    expect(savedRefreshToken(name)).not.toBe(answer.refreshToken);
  });
});

describe('live connection and its token', () => {
  it('keeps delivering across token renewals', async () => {
    const uid = await addMember(server, 'acme', 'renewal@acme.fr');
    const { auth, db } = await signedInClient(server, 'renewal@acme.fr', PASSWORD);
    const profile = new Recorder<DocumentSnapshot>();
    onSnapshot(doc(db, `orgs/acme/users/${uid}`), profile.next, profile.error);
    await profile.take();

    for (const pseudo of ['Renée', 'Renée B', 'Renée C']) {
      await getIdToken(auth.currentUser!, true); // the socket is sent the new token
      await updateDoc(doc(db, `orgs/acme/users/${uid}`), { pseudo });
      expect((await profile.take((s) => s.get('pseudo') === pseudo)).exists()).toBe(true);
    }
    expect(profile.errors).toEqual([]);
  });

  it.each([
    [
      'the member is removed from the organisation: the targets end refused',
      'removed@acme.fr',
      () => removeMember(server, 'acme', 'removed@acme.fr'),
      true,
    ],
    [
      'the account is disabled: the member is signed out',
      'disabled@acme.fr',
      () => server.admin('account', 'disable', '--member', 'disabled@acme.fr'),
      false,
    ],
  ])('stops live targets within seconds when %s', async (_what, email, revoke, stillSignedIn) => {
    const uid = await addMember(server, 'acme', email);
    const { auth, db } = await signedInClient(server, email, PASSWORD);
    const organisation = new Recorder<DocumentSnapshot>();
    onSnapshot(doc(db, 'orgs/acme'), organisation.next, organisation.error);
    await organisation.take();

    const revokedAt = Date.now();
    await revoke();
    expect(await organisation.takeError(10_000)).toMatchObject({ code: 'permission-denied' });
    expect(Date.now() - revokedAt).toBeLessThan(5_000);
    expect(auth.currentUser?.uid ?? null).toBe(stillSignedIn ? uid : null);
  });
});

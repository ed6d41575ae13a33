// Accounts against the real server: sign-in refusals and what a saved session turns into.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BackendError,
  deleteApp,
  doc,
  getAuth,
  getDoc,
  getIdTokenResult,
  httpsCallable,
  initializeApp,
  onAuthStateChanged,
  onIdTokenChanged,
  signInWithEmailAndPassword,
  type User,
} from '../../src/index';
import {
  addMember,
  changePassword,
  createAccount,
  createOrganisation,
  PASSWORD,
  removeMember,
} from './support/accounts';
import { closeClients, newClient, Recorder, signedInClient, type Client } from './support/clients';
import { startServer, type TestServer } from './support/server';

let server: TestServer;

beforeAll(async () => {
  server = await startServer();
  await createOrganisation(server, 'acme');
});

afterAll(async () => {
  await closeClients();
  await server?.stop();
});

describe('sign-in', () => {
  it.each([
    ['auth/invalid-credential', 'nobody@exemple.fr', 'secret-password'],
    ['auth/invalid-email', 'not an address', 'secret-password'],
    ['auth/missing-password', 'lea@exemple.fr', ''],
  ])('refuses with %s', async (code, email, password) => {
    const { auth } = newClient(server);
    const error = await signInWithEmailAndPassword(auth, email, password).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendError);
    expect(error).toMatchObject({ code });
    expect((error as BackendError).message).not.toBe('');
    expect(auth.currentUser).toBeNull();
  });

  it('reports an unreachable server as auth/network-request-failed', async () => {
    const app = initializeApp({ backendUrl: 'http://127.0.0.1:9' }, 'unreachable');
    const error = await signInWithEmailAndPassword(getAuth(app), 'lea@exemple.fr', 'x').catch(
      (e: unknown) => e,
    );
    expect(error).toMatchObject({ code: 'auth/network-request-failed' });
  });
});

describe('saved session', () => {
  it('reports no user when nothing is saved', async () => {
    const { auth } = newClient(server);
    const users = new Recorder<User | null>();
    onAuthStateChanged(auth, users.next);
    expect(await users.take()).toBeNull();
  });

  it('signs out a saved session the server no longer knows, and forgets it', async () => {
    const name = 'stale-session';
    const key = `quorvel.auth:${server.url}:${name}`;
    localStorage.setItem(
      key,
      JSON.stringify({ uid: 'gone', email: 'gone@exemple.fr', refreshToken: 'rt.unknown' }),
    );
    const { auth } = newClient(server, name);
    const users = new Recorder<User | null>();
    onAuthStateChanged(auth, users.next);
    expect(await users.take()).toBeNull();
    expect(auth.currentUser).toBeNull();
    expect(localStorage.getItem(key)).toBeNull();
  });
});

describe('sessions of real accounts', () => {
  it('gives the claims of the current ID token, and fresh ones on a forced refresh', async () => {
    const uid = await addMember(server, 'acme', 'Lea@Acme.fr');
    const { auth, db } = await signedInClient(server, 'lea@acme.fr', PASSWORD);
    const user = auth.currentUser!;
    expect(user).toMatchObject({ uid, email: 'lea@acme.fr' });
    const tokens = new Recorder<User | null>();
    onIdTokenChanged(auth, tokens.next);
    await tokens.take();

    const cached = await getIdTokenResult(user);
    expect(cached.claims).toMatchObject({ sub: uid, uid, email: 'lea@acme.fr', orgId: 'acme' });
    expect(cached.signInProvider).toBe('password');
    expect(Date.parse(cached.expirationTime) - Date.parse(cached.issuedAtTime)).toBe(3_600_000);
    expect(tokens.values).toHaveLength(1); // answered from the cache

    const forced = await getIdTokenResult(user, true);
    expect(await tokens.take()).toBe(user);
    expect(forced.claims).toMatchObject({ uid, orgId: 'acme' });
    expect(Date.parse(forced.issuedAtTime)).toBeGreaterThanOrEqual(Date.parse(cached.issuedAtTime));
    expect(forced.authTime).toBe(cached.authTime);
    // The token the library hands out is the one the server accepts.
    expect((await getDoc(doc(db, `orgs/acme/users/${uid}`))).get('orgId')).toBe('acme');
  });

  it('has no orgId claim for an account outside any organisation', async () => {
    await createAccount(server, 'solo@exemple.fr');
    const { auth } = await signedInClient(server, 'solo@exemple.fr', PASSWORD);
    const { claims } = await getIdTokenResult(auth.currentUser!, true);
    expect(claims.email).toBe('solo@exemple.fr');
    expect(claims).not.toHaveProperty('orgId');
  });

  it('loses the orgId claim at the next forced refresh once taken out of the organisation', async () => {
    const uid = await addMember(server, 'acme', 'noe@acme.fr');
    const { auth, db } = await signedInClient(server, 'noe@acme.fr', PASSWORD);
    const user = auth.currentUser!;
    await removeMember(server, 'acme', 'noe@acme.fr');
    // The cached token still says acme until it is refreshed.
    expect((await getIdTokenResult(user)).claims.orgId).toBe('acme');
    const { claims } = await getIdTokenResult(user, true);
    expect(claims.uid).toBe(uid);
    expect(claims).not.toHaveProperty('orgId');
    await expect(getDoc(doc(db, 'orgs/acme'))).rejects.toMatchObject({
      code: 'permission-denied',
    });
  });

  it('keeps the member signed in across a restart of the program', async () => {
    const uid = await addMember(server, 'acme', 'max@acme.fr');
    const first = newClient(server, 'max-desktop');
    await signInWithEmailAndPassword(first.auth, 'max@acme.fr', PASSWORD);
    await deleteApp(first.app);

    const again = newClient(server, 'max-desktop');
    const users = new Recorder<User | null>();
    onAuthStateChanged(again.auth, users.next);
    expect(await users.take()).toMatchObject({ uid });
    expect((await getIdTokenResult(again.auth.currentUser!)).claims.orgId).toBe('acme');
  });

  it.each([
    [
      'an administrator changes the password',
      'ada@acme.fr',
      async (_client: Client, email: string) => {
        await changePassword(server, email, 'Autre-mot-de-passe-99');
      },
      'Autre-mot-de-passe-99',
    ],
    [
      'the member deletes the account',
      'del@acme.fr',
      async (client: Client) => {
        const answer = await httpsCallable(client.functions, 'deleteMyAccount')({});
        expect(answer).toEqual({ data: {} });
      },
      null,
    ],
  ])('signs the member out when %s', async (_what, email, revoke, newPassword) => {
    const uid = await addMember(server, 'acme', email);
    const name = `revoked-${uid}`;
    const client = newClient(server, name);
    await signInWithEmailAndPassword(client.auth, email, PASSWORD);
    const user = client.auth.currentUser!;
    const users = new Recorder<User | null>();
    onAuthStateChanged(client.auth, users.next);
    await users.take((u) => u?.uid === uid);

    await revoke(client, email);

    const refused = await getIdTokenResult(user, true).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(BackendError);
    expect(refused).toMatchObject({ code: 'auth/user-token-expired' });
    expect(await users.take()).toBeNull();
    expect(client.auth.currentUser).toBeNull();
    expect(localStorage.getItem(`quorvel.auth:${server.url}:${name}`)).toBeNull();

    const signInAgain = signInWithEmailAndPassword(client.auth, email, newPassword ?? PASSWORD);
    if (newPassword) expect((await signInAgain).user.uid).toBe(uid);
    else await expect(signInAgain).rejects.toMatchObject({ code: 'auth/invalid-credential' });
  });
});

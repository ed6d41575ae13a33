// Accounts against the real server: sign-in refusals and what a saved session turns into.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  BackendError,
  getAuth,
  initializeApp,
  onAuthStateChanged,
  signInWithEmailAndPassword,
  type User,
} from '../../src/index';
import { closeClients, newClient, Recorder } from './support/clients';
import { startServer, type TestServer } from './support/server';

let server: TestServer;

beforeAll(async () => {
  server = await startServer();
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

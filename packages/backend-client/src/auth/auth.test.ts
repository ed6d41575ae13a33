import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deleteApp, initializeApp, type AppInternals } from '../app/app';
import { requestJson } from '../internal/http';
import {
  getAuth,
  getIdTokenResult,
  onAuthStateChanged,
  onIdTokenChanged,
  signInWithEmailAndPassword,
  signOut,
  type User,
} from './auth';

const encode = (value: object) => Buffer.from(JSON.stringify(value)).toString('base64url');
const idToken = (uid: string, issuedAt: number, extra: object = {}) =>
  `${encode({ alg: 'EdDSA' })}.${encode({ uid, sub: uid, iat: issuedAt, exp: issuedAt + 3600, ...extra })}.sig`;

type Answer = { status: number; body: unknown } | Error;

/** A scripted stand-in for the accounts server: answers in order and records requests. */
function scriptServer(answers: Answer[]) {
  const requests: { path: string; body: unknown; authorization?: string }[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const headers = (init.headers ?? {}) as Record<string, string>;
    requests.push({
      path: new URL(url).pathname,
      body: init.body ? JSON.parse(String(init.body)) : undefined,
      authorization: headers.Authorization,
    });
    const answer = answers.shift();
    if (!answer) throw new Error(`unexpected request ${url}`);
    if (answer instanceof Error) throw answer;
    return new Response(JSON.stringify(answer.body), { status: answer.status });
  });
  return requests;
}

const session = (uid: string, issuedAt = Math.floor(Date.now() / 1000), extra: object = {}) => ({
  status: 200,
  body: { idToken: idToken(uid, issuedAt, extra), refreshToken: `rt.${uid}`, expiresIn: 3600, uid },
});

let count = 0;
const apps: AppInternals[] = [];
function newApp(name = `auth-${++count}`) {
  const app = initializeApp({ backendUrl: 'http://backend.test' }, name) as AppInternals;
  apps.push(app);
  return app;
}

function storedSession(name: string) {
  return localStorage.getItem(`quorvel.auth:http://backend.test:${name}`);
}

beforeEach(() => {
  const items = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => items.set(key, value),
    removeItem: (key: string) => items.delete(key),
  });
});

afterEach(async () => {
  await Promise.all(apps.splice(0).map((app) => deleteApp(app)));
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('accounts client', () => {
  it('signs in, saves only uid, email and refresh token, and tells observers', async () => {
    const requests = scriptServer([session('u1', 1_739_750_400, { orgId: 'acme' })]);
    const app = newApp();
    const auth = getAuth(app);
    const users: (User | null)[] = [];
    onAuthStateChanged(auth, (user) => users.push(user));
    await vi.waitFor(() => expect(users).toEqual([null]));

    const { user } = await signInWithEmailAndPassword(auth, 'lea@exemple.fr', 'pw');
    expect(requests[0]).toMatchObject({
      path: '/v1/auth/signIn',
      body: { email: 'lea@exemple.fr', password: 'pw' },
    });
    expect(user.uid).toBe('u1');
    expect(auth.currentUser).toBe(user);
    expect(users).toEqual([null, user]);
    expect(JSON.parse(storedSession(app.name)!)).toEqual({
      uid: 'u1',
      email: null,
      refreshToken: 'rt.u1',
    });
  });

  it('refreshes a saved session before reporting the user, and on forced refresh', async () => {
    const name = 'restored';
    localStorage.setItem(
      `quorvel.auth:http://backend.test:${name}`,
      JSON.stringify({ uid: 'u1', email: 'lea@exemple.fr', refreshToken: 'rt.u1' }),
    );
    const requests = scriptServer([session('u1', 1000), session('u1', 2000, { orgId: 'acme' })]);
    const auth = getAuth(newApp(name));
    const user = await new Promise<User | null>((resolve) => onAuthStateChanged(auth, resolve));
    expect(user?.uid).toBe('u1');
    expect(requests.map((r) => r.path)).toEqual(['/v1/auth/refresh']);
    expect(requests[0]!.body).toEqual({ refreshToken: 'rt.u1' });

    const forced = await getIdTokenResult(user!, true);
    expect(forced.claims.orgId).toBe('acme');
    expect(requests).toHaveLength(2);
  });

  it('keeps a saved member signed in while the server cannot be reached', async () => {
    const name = 'offline';
    localStorage.setItem(
      `quorvel.auth:http://backend.test:${name}`,
      JSON.stringify({ uid: 'u1', email: null, refreshToken: 'rt.u1' }),
    );
    scriptServer([new TypeError('fetch failed')]);
    const auth = getAuth(newApp(name));
    const user = await new Promise<User | null>((resolve) => onAuthStateChanged(auth, resolve));
    expect(user?.uid).toBe('u1');
    expect(storedSession(name)).not.toBeNull();
  });

  it('refreshes the token five minutes before it expires', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const now = Math.floor(Date.now() / 1000);
    const requests = scriptServer([session('u1', now), session('u1', now + 3300)]);
    const auth = getAuth(newApp());
    await signInWithEmailAndPassword(auth, 'lea@exemple.fr', 'pw');
    const changes: (User | null)[] = [];
    onIdTokenChanged(auth, (user) => changes.push(user));

    await vi.advanceTimersByTimeAsync(54 * 60_000);
    expect(requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(60_000 + 1000);
    expect(requests.map((r) => r.path)).toEqual(['/v1/auth/signIn', '/v1/auth/refresh']);
    expect(changes).toEqual([auth.currentUser, auth.currentUser]);
  });

  it('refreshes once and retries a request the server refused with 401', async () => {
    const now = Math.floor(Date.now() / 1000);
    const requests = scriptServer([
      session('u1', now),
      { status: 401, body: { error: { code: 'unauthenticated', message: 'Jeton refusé.' } } },
      session('u1', now + 1),
      { status: 200, body: { ok: true } },
    ]);
    const app = newApp();
    await signInWithEmailAndPassword(getAuth(app), 'lea@exemple.fr', 'pw');
    expect(await requestJson(app, '/v1/get', { body: {} })).toEqual({ ok: true });
    expect(requests.map((r) => r.path)).toEqual([
      '/v1/auth/signIn',
      '/v1/get',
      '/v1/auth/refresh',
      '/v1/get',
    ]);
    expect(requests[3]!.authorization).toBe(`Bearer ${idToken('u1', now + 1)}`);
  });

  it('signs out when the refresh token is refused, and on signOut', async () => {
    const requests = scriptServer([
      session('u1'),
      { status: 401, body: { error: { code: 'auth/user-token-expired', message: 'Expirée.' } } },
      session('u2'),
      { status: 200, body: {} },
    ]);
    const app = newApp();
    const auth = getAuth(app);
    const { user } = await signInWithEmailAndPassword(auth, 'lea@exemple.fr', 'pw');
    await expect(user.getIdToken(true)).rejects.toMatchObject({ code: 'auth/user-token-expired' });
    expect(auth.currentUser).toBeNull();
    expect(storedSession(app.name)).toBeNull();

    await signInWithEmailAndPassword(auth, 'tom@exemple.fr', 'pw');
    await signOut(auth);
    expect(auth.currentUser).toBeNull();
    expect(requests.at(-1)).toMatchObject({
      path: '/v1/auth/signOut',
      body: { refreshToken: 'rt.u2' },
    });
  });
});

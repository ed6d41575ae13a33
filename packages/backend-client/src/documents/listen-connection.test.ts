import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppInternals } from '../app/app';
import { ListenConnection, type TargetHandler } from './listen-connection';

/** A stand-in for the browser's WebSocket that records what the client sends. */
class FakeSocket {
  static all: FakeSocket[] = [];
  readyState = 0;
  sent: Record<string, unknown>[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;

  constructor(readonly url: string) {
    FakeSocket.all.push(this);
  }
  send(text: string) {
    this.sent.push(JSON.parse(text) as Record<string, unknown>);
  }
  close() {
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  receive(message: object) {
    this.onmessage?.({ data: JSON.stringify(message) });
  }
  drop() {
    this.readyState = 3;
    this.onclose?.();
  }
  types() {
    return this.sent.map((m) => (m.targetId ? `${m.type}:${m.targetId}` : m.type));
  }
}

function appWithToken(initial: string | null) {
  let token = initial;
  const app = {
    options: { backendUrl: 'http://backend.test' },
    getToken: async () => token,
    tokenListeners: new Set<() => void>(),
  } as unknown as AppInternals;
  return {
    app,
    setToken(next: string | null) {
      token = next;
      for (const listener of app.tokenListeners) listener();
    },
  };
}

function target(path: string) {
  const handler: TargetHandler & { snapshots: unknown[]; errors: unknown[] } = {
    request: { document: path },
    snapshots: [],
    errors: [],
    onSnapshot(message) {
      handler.snapshots.push(message);
    },
    onError(error) {
      handler.errors.push(error);
    },
  };
  return handler;
}

/** An unsigned token with the claims the connection reads (sub and exp). */
function jwt(sub: string, expiresInSeconds: number): string {
  const encode = (value: object) => btoa(JSON.stringify(value)).replace(/=+$/, '');
  const exp = Math.floor(Date.now() / 1000) + expiresInSeconds;
  return `${encode({ alg: 'EdDSA' })}.${encode({ sub, exp })}.sig`;
}

const settle = () => vi.advanceTimersByTimeAsync(0);

/** Lets `ms` pass on a live connection, the server answering its pings. */
async function liveFor(ms: number): Promise<void> {
  for (let left = ms; left > 0; left -= 5_000) {
    await vi.advanceTimersByTimeAsync(Math.min(5_000, left));
    FakeSocket.all[FakeSocket.all.length - 1]!.receive({ type: 'pong' });
  }
}
const latest = () => FakeSocket.all[FakeSocket.all.length - 1]!;

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.all = [];
  vi.stubGlobal('WebSocket', FakeSocket);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('ListenConnection', () => {
  it('opens one socket, signs in first, then listens to every target', async () => {
    const { app } = appWithToken('t1');
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    connection.add(target('a/2'));
    expect(FakeSocket.all).toHaveLength(1);
    expect(latest().url).toBe('ws://backend.test/v1/listen');
    latest().open();
    await settle();
    expect(latest().sent[0]).toEqual({ type: 'auth', token: 't1' });
    expect(latest().types()).toEqual(['auth', 'listen:1', 'listen:2']);
    connection.add(target('a/3'));
    expect(latest().types()).toEqual(['auth', 'listen:1', 'listen:2', 'listen:3']);
    connection.close();
  });

  it('reconnects with growing delays after drops and listens to the open targets again', async () => {
    const { app } = appWithToken('t1');
    const connection = new ListenConnection(app);
    const kept = target('a/1');
    connection.add(kept);
    const gone = connection.add(target('a/2'));
    latest().open();
    await settle();
    connection.remove(gone);

    latest().drop();
    expect(FakeSocket.all).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(2);
    latest().drop(); // the server is still down
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(3);

    latest().open();
    await settle();
    expect(latest().types()).toEqual(['auth', 'listen:1']);
    latest().receive({
      type: 'snapshot',
      targetId: 1,
      document: { path: 'a/1', id: '1', exists: false },
    });
    expect(kept.snapshots).toHaveLength(1);
    connection.close();
  });

  it('listens again to every target when the server asks to resubscribe', async () => {
    const { app } = appWithToken(null);
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    connection.add(target('a/2'));
    latest().open();
    await settle();
    latest().receive({ type: 'resubscribe', reason: 'overflow' });
    expect(latest().types()).toEqual(['listen:1', 'listen:2', 'listen:1', 'listen:2']);
    connection.close();
  });

  it('closes only the failed target', async () => {
    const { app } = appWithToken('t1');
    const connection = new ListenConnection(app);
    const refused = target('x/1');
    const fine = target('a/1');
    connection.add(refused);
    connection.add(fine);
    latest().open();
    await settle();
    latest().receive({
      type: 'error',
      targetId: 1,
      error: { code: 'permission-denied', message: 'Accès refusé.' },
    });
    latest().receive({ type: 'snapshot', targetId: 1, document: { path: 'x/1', exists: false } });
    latest().receive({ type: 'snapshot', targetId: 2, document: { path: 'a/1', exists: false } });
    expect(refused.errors).toEqual([expect.objectContaining({ code: 'permission-denied' })]);
    expect(refused.snapshots).toEqual([]);
    expect(fine.snapshots).toHaveLength(1);
    connection.close();
  });

  it('sends a refreshed token, and starts an anonymous connection after sign-out', async () => {
    const { app, setToken } = appWithToken('t1');
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    setToken('t2');
    await settle();
    expect(latest().sent.at(-1)).toEqual({ type: 'auth', token: 't2' });

    setToken(null);
    await settle();
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(2);
    latest().open();
    await settle();
    expect(latest().types()).toEqual(['listen:1']);
    connection.close();
  });

  it('replaces a token the server refused, once', async () => {
    const { app } = appWithToken('stale');
    app.getToken = async (force?: boolean) => (force ? 'fresh' : 'stale');
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    const refusal = { type: 'error', error: { code: 'unauthenticated', message: 'Jeton refusé.' } };
    latest().receive(refusal);
    await settle();
    latest().receive(refusal);
    await settle();
    expect(latest().sent.filter((m) => m.type === 'auth')).toEqual([
      { type: 'auth', token: 'stale' },
      { type: 'auth', token: 'fresh' },
    ]);
    connection.close();
  });

  it('renews the token of the same account, and signs in again for another one', async () => {
    const first = jwt('lea', 3600);
    const { app, setToken } = appWithToken(first);
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    const renewed = jwt('lea', 3601);
    setToken(renewed);
    await settle();
    expect(latest().sent.at(-1)).toEqual({ type: 'renew', token: renewed });
    const other = jwt('hugo', 3600);
    setToken(other);
    await settle();
    expect(latest().sent.at(-1)).toEqual({ type: 'auth', token: other });
    expect(FakeSocket.all).toHaveLength(1);
    connection.close();
  });

  it('asks for a fresh token shortly before the socket one expires, and sends it', async () => {
    let token = jwt('lea', 600);
    const { app } = appWithToken(token);
    app.getToken = async () => token;
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    token = jwt('lea', 4200);
    await liveFor(5 * 60_000);
    expect(latest().sent.filter((m) => m.type === 'renew')).toEqual([]);
    await liveFor(60_000); // 4 minutes before expiry
    expect(FakeSocket.all).toHaveLength(1);
    expect(latest().sent.filter((m) => m.type === 'renew')).toEqual([{ type: 'renew', token }]);
    connection.close();
  });

  it('signs in again with a forced refresh and listens again when the server ends the session', async () => {
    const { app } = appWithToken(jwt('lea', 3600));
    const fresh = jwt('lea', 3600);
    const forced: boolean[] = [];
    app.getToken = async (force?: boolean) => {
      forced.push(force === true);
      return force ? fresh : jwt('lea', 3600);
    };
    const connection = new ListenConnection(app);
    const kept = target('a/1');
    connection.add(kept);
    connection.add(target('a/2'));
    latest().open();
    await settle();
    latest().receive({
      type: 'error',
      error: { code: 'unauthenticated', message: 'Accès révoqué.', details: { reason: 'revoked' } },
    });
    await settle();
    expect(forced.at(-1)).toBe(true);
    expect(latest().types().slice(-3)).toEqual(['auth', 'listen:1', 'listen:2']);
    expect(latest().sent.at(-3)).toEqual({ type: 'auth', token: fresh });
    expect(kept.errors).toEqual([]);
    connection.close();
  });

  it('starts over anonymously when the ended session cannot be refreshed', async () => {
    const { app } = appWithToken(jwt('lea', 3600));
    app.getToken = async (force?: boolean) => {
      if (force) throw new Error('auth/user-disabled');
      return null;
    };
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    latest().receive({
      type: 'error',
      error: {
        code: 'unauthenticated',
        message: 'Session expirée.',
        details: { reason: 'expired' },
      },
    });
    await settle();
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(2);
    latest().open();
    await settle();
    expect(latest().types()).toEqual(['listen:1']);
    connection.close();
  });

  it('drops a silent connection after an unanswered ping', async () => {
    const { app } = appWithToken(null);
    const connection = new ListenConnection(app);
    connection.add(target('a/1'));
    latest().open();
    await settle();
    await vi.advanceTimersByTimeAsync(25_000);
    expect(latest().types()).toContain('ping');
    await vi.advanceTimersByTimeAsync(10_000);
    await vi.advanceTimersByTimeAsync(400);
    expect(FakeSocket.all).toHaveLength(2);
    connection.close();
  });
});

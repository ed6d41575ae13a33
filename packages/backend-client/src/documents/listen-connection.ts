// The one WebSocket that carries every live target of a client. It signs in with the current ID
// token, renews that token on the socket before it expires, reconnects with back-off when dropped,
// and then listens to every open target again so that each one receives a fresh full snapshot.
import type { AppInternals } from '../app/app';
import { decodeClaims } from '../auth/token';
import { backoffDelay } from '../internal/backoff';
import type { BackendError } from '../internal/errors';
import { errorFromAnswer } from '../internal/http';
import type { WireDocument } from './encoding';
import type { WireQuery } from './wire-documents';

export type TargetRequest = { document: string } | { query: WireQuery };

export interface SnapshotMessage {
  targetId: number;
  document?: WireDocument;
  documents?: WireDocument[];
}

export interface TargetHandler {
  request: TargetRequest;
  onSnapshot(message: SnapshotMessage): void;
  /** The target failed and is closed. */
  onError(error: BackendError): void;
}

const HEARTBEAT_MS = 25_000;
const PONG_TIMEOUT_MS = 10_000;
const RECONNECT_BASE_MS = 250;
const RECONNECT_MAX_MS = 15_000;
/** The socket's token is renewed this long before it expires (the server stops at expiry). */
const RENEW_LEAD_MS = 4 * 60_000;

export class ListenConnection {
  private socket?: WebSocket;
  /** True once auth and the listens of the current socket have been sent. */
  private ready = false;
  private readonly targets = new Map<number, TargetHandler>();
  private nextTargetId = 1;
  private failedAttempts = 0;
  private reconnectTimer?: ReturnType<typeof setTimeout>;
  private heartbeatTimer?: ReturnType<typeof setInterval>;
  private pongTimer?: ReturnType<typeof setTimeout>;
  private renewTimer?: ReturnType<typeof setTimeout>;
  private closed = false;
  private sentToken: string | null = null;
  /** Set once a refused token has been replaced on this socket, so a refusal cannot loop. */
  private retriedAuth = false;

  constructor(private readonly app: AppInternals) {
    app.tokenListeners.add(this.onTokenChange);
  }

  /** Starts a target; returns its id for `remove`. */
  add(handler: TargetHandler): number {
    const targetId = this.nextTargetId++;
    this.targets.set(targetId, handler);
    if (this.ready) this.send({ type: 'listen', targetId, ...handler.request });
    else this.ensureConnecting();
    return targetId;
  }

  remove(targetId: number): void {
    if (!this.targets.delete(targetId)) return;
    if (this.ready) this.send({ type: 'unlisten', targetId });
  }

  close(): void {
    this.closed = true;
    this.app.tokenListeners.delete(this.onTokenChange);
    clearTimeout(this.reconnectTimer);
    this.drop(false);
    this.targets.clear();
  }

  private ensureConnecting(): void {
    if (this.socket || this.reconnectTimer !== undefined || this.closed) return;
    this.connect();
  }

  private connect(): void {
    this.reconnectTimer = undefined;
    if (this.closed || this.targets.size === 0) return;
    const url = `${this.app.options.backendUrl.replace(/^http/, 'ws')}/v1/listen`;
    let socket: WebSocket;
    try {
      socket = new WebSocket(url);
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => void this.start(socket);
    socket.onmessage = (event) => {
      if (socket === this.socket) this.onMessage(String(event.data));
    };
    // Browsers follow an error with a close; some runtimes do not, so either one ends the socket.
    socket.onclose = socket.onerror = () => {
      if (socket === this.socket) this.drop(true);
    };
  }

  /** Signs the new socket in and listens to every target. */
  private async start(socket: WebSocket): Promise<void> {
    let token: string | null = null;
    try {
      token = await this.app.getToken();
    } catch {
      // Token refresh failed (offline?): listen anonymously; rules decide, targets report errors.
    }
    if (socket !== this.socket) return;
    this.failedAttempts = 0;
    this.retriedAuth = false;
    this.signIn(token);
    this.listenToAll();
    this.ready = true;
    this.heartbeatTimer = setInterval(() => this.heartbeat(), HEARTBEAT_MS);
  }

  private signIn(token: string | null): void {
    this.sentToken = token;
    if (token) this.send({ type: 'auth', token });
    this.scheduleRenewal(token);
  }

  private listenToAll(): void {
    for (const [targetId, handler] of this.targets) {
      this.send({ type: 'listen', targetId, ...handler.request });
    }
  }

  /** Asks for the current token shortly before the socket's one expires, and sends it. */
  private scheduleRenewal(token: string | null): void {
    clearTimeout(this.renewTimer);
    this.renewTimer = undefined;
    const expires = token ? decodeClaims(token).exp : undefined;
    if (typeof expires !== 'number') return;
    const delay = Math.max(0, expires * 1000 - Date.now() - RENEW_LEAD_MS);
    this.renewTimer = setTimeout(() => {
      void this.app.getToken().then(this.sendAuth, () => undefined);
    }, delay);
  }

  /**
   * The server ended the socket's session (its token expired or was revoked) and stopped every
   * target: sign in again with a fresh token and listen again. When the account may no longer
   * refresh, the accounts client signs out and the socket starts over anonymously.
   */
  private restartSession(): void {
    const socket = this.socket;
    this.sentToken = null;
    clearTimeout(this.renewTimer);
    void this.app.getToken(true).then(
      (token) => {
        if (socket !== this.socket || !this.ready) return;
        if (!token) {
          this.drop(true);
          return;
        }
        this.signIn(token);
        this.listenToAll();
      },
      () => {
        if (socket === this.socket) this.drop(true);
      },
    );
  }

  private heartbeat(): void {
    if (this.pongTimer !== undefined) return;
    this.send({ type: 'ping' });
    // Any message counts as a sign of life; silence means a half-open connection.
    this.pongTimer = setTimeout(() => this.drop(true), PONG_TIMEOUT_MS);
  }

  private onMessage(text: string): void {
    clearTimeout(this.pongTimer);
    this.pongTimer = undefined;
    let message: {
      type?: string;
      targetId?: number;
      error?: unknown;
      document?: WireDocument;
      documents?: WireDocument[];
    };
    try {
      message = JSON.parse(text) as typeof message;
    } catch {
      return;
    }
    const handler = message.targetId !== undefined ? this.targets.get(message.targetId) : undefined;
    switch (message.type) {
      case 'snapshot':
        handler?.onSnapshot(message as SnapshotMessage);
        break;
      case 'error': {
        const error = errorFromAnswer(0, message);
        if (handler && message.targetId !== undefined) {
          this.targets.delete(message.targetId);
          handler.onError(error);
        } else if (error.code === 'unauthenticated' && endsSession(error)) {
          this.restartSession();
        } else if (error.code === 'unauthenticated' && !this.retriedAuth) {
          // The server refused our token (revoked or expired in between): try a fresh one once.
          this.retriedAuth = true;
          void this.app.getToken(true).then(this.sendAuth, () => undefined);
        }
        break;
      }
      case 'resubscribe':
        this.listenToAll();
        break;
    }
  }

  private onTokenChange = (): void => {
    if (this.ready) void this.app.getToken().then(this.sendAuth, () => undefined);
  };

  private sendAuth = (token: string | null): void => {
    if (!this.ready || token === this.sentToken) return;
    if (token) {
      // The same account's newer token only renews the session; its targets go on untouched.
      const renewal = this.sentToken !== null && sameAccount(this.sentToken, token);
      this.sentToken = token;
      this.send(renewal ? { type: 'renew', token } : { type: 'auth', token });
      this.scheduleRenewal(token);
    } else {
      // Signed out: the server has no "sign out" message, so start an anonymous connection.
      this.drop(true);
    }
  };

  /** Forgets the current socket; reconnects when asked and targets remain. */
  private drop(reconnect: boolean): void {
    const socket = this.socket;
    this.socket = undefined;
    this.ready = false;
    clearInterval(this.heartbeatTimer);
    clearTimeout(this.pongTimer);
    clearTimeout(this.renewTimer);
    this.pongTimer = undefined;
    this.renewTimer = undefined;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onclose = null;
      socket.onerror = null;
      try {
        socket.close();
      } catch {
        // already closed
      }
    }
    if (reconnect) this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.closed || this.reconnectTimer !== undefined || this.targets.size === 0) return;
    const delay = backoffDelay(this.failedAttempts++, RECONNECT_BASE_MS, RECONNECT_MAX_MS);
    this.reconnectTimer = setTimeout(() => this.connect(), delay);
  }

  private send(message: object): void {
    if (this.socket?.readyState === 1) this.socket.send(JSON.stringify(message));
  }
}

/** The error frame by which the server ends a socket's session (docs/protocol.md §7). */
function endsSession(error: BackendError): boolean {
  const reason = (error.details as { reason?: unknown } | undefined)?.reason;
  return reason === 'expired' || reason === 'revoked';
}

function sameAccount(a: string, b: string): boolean {
  const uid = decodeClaims(a).sub;
  return typeof uid === 'string' && uid !== '' && uid === decodeClaims(b).sub;
}

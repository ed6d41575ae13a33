// The accounts client: signs a member in with e-mail and password, keeps the session in the chosen
// persistence, refreshes the short-lived ID token before it expires and tells observers.
import { service, type AppInternals, type BackendApp } from '../app/app';
import { BackendError } from '../internal/errors';
import { requestJson } from '../internal/http';
import {
  browserLocalPersistence,
  sessionStore,
  type Persistence,
  type SessionStore,
} from './persistence';
import { tokenResult, type IdTokenResult } from './token';
import { ACCOUNT_ENDPOINTS, type TokenAnswer } from './wire';

export interface User {
  readonly uid: string;
  readonly email: string | null;
  readonly displayName: string | null;
  readonly emailVerified: boolean;
  readonly isAnonymous: boolean;
  readonly providerId: string;
  getIdToken(forceRefresh?: boolean): Promise<string>;
  getIdTokenResult(forceRefresh?: boolean): Promise<IdTokenResult>;
  toJSON(): object;
}

export interface UserCredential {
  readonly user: User;
  readonly providerId: string | null;
  readonly operationType: 'signIn';
}

export type NextOrObserver<T> = ((value: T) => void) | { next?: (value: T) => void };
export type Unsubscribe = () => void;

/** The signed-in session. Only uid, email and refreshToken are saved between runs. */
interface Session {
  uid: string;
  email: string | null;
  refreshToken: string;
  idToken?: string;
  /** Epoch milliseconds when the ID token expires (0 when there is none yet). */
  expiresAt: number;
}

/** A cached ID token is used until it is this close to expiry; the timer refreshes it then. */
const REFRESH_LEAD_MS = 5 * 60_000;
const RETRY_REFRESH_MS = 10_000;
/** Refresh answers that end the session (anything else is treated as a network problem). */
const SESSION_OVER = new Set(['auth/user-token-expired', 'auth/user-disabled', 'unauthenticated']);

class SessionUser implements User {
  readonly displayName = null;
  readonly emailVerified = true;
  readonly isAnonymous = false;
  readonly providerId = 'password';

  constructor(
    private readonly auth: Auth,
    readonly uid: string,
    readonly email: string | null,
  ) {}

  async getIdToken(forceRefresh = false): Promise<string> {
    const token = await this.auth._token(forceRefresh, this);
    if (!token) throw new BackendError('auth/user-token-expired', 'Votre session a expiré.');
    return token;
  }

  async getIdTokenResult(forceRefresh = false): Promise<IdTokenResult> {
    return tokenResult(await this.getIdToken(forceRefresh));
  }

  toJSON(): object {
    return { uid: this.uid, email: this.email };
  }
}

export class Auth {
  currentUser: User | null = null;
  private session: Session | null = null;
  private store: SessionStore;
  /** Settles once the saved session, if any, has been checked with the server. */
  private readonly ready: Promise<void>;
  private refreshing?: Promise<string | null>;
  private refreshTimer?: ReturnType<typeof setTimeout>;
  private readonly stateObservers = new Set<(user: User | null) => void>();
  private readonly tokenObservers = new Set<(user: User | null) => void>();

  /** @internal */
  constructor(
    readonly app: BackendApp,
    persistence: Persistence,
  ) {
    this.store = sessionStore(persistence);
    const internals = app as AppInternals;
    internals.getToken = (forceRefresh) => this._token(forceRefresh === true);
    internals.closers.add(() => clearTimeout(this.refreshTimer));
    this.ready = this.restore();
  }

  private get storageKey(): string {
    return `quorvel.auth:${this.app.options.backendUrl}:${this.app.name}`;
  }

  /** The session saved in the persistence, if any. */
  private saved(): Pick<Session, 'uid' | 'email' | 'refreshToken'> | null {
    try {
      const saved = JSON.parse(this.store.read(this.storageKey) ?? 'null') as Session | null;
      return saved?.uid && saved.refreshToken ? saved : null;
    } catch {
      return null; // unreadable: treated as signed out
    }
  }

  /** Picks up the saved session and gets a fresh ID token for it before reporting the user. */
  private async restore(): Promise<void> {
    const saved = this.saved();
    if (!saved) return;
    this.session = {
      uid: saved.uid,
      email: saved.email,
      refreshToken: saved.refreshToken,
      expiresAt: 0,
    };
    this.currentUser = new SessionUser(this, saved.uid, saved.email);
    // Offline: the member stays signed in and the refresh is retried by the timer.
    await this.refresh().catch(() => undefined);
  }

  /** @internal Current ID token, refreshed when forced or close to expiry; null when signed out. */
  async _token(forceRefresh: boolean, forUser?: User): Promise<string | null> {
    await this.ready;
    const session = this.session;
    if (!session || (forUser && forUser !== this.currentUser)) return null;
    if (!forceRefresh && session.idToken && session.expiresAt - Date.now() > REFRESH_LEAD_MS) {
      return session.idToken;
    }
    return this.refresh();
  }

  private refresh(): Promise<string | null> {
    this.refreshing ??= this.exchangeRefreshToken().finally(() => {
      this.refreshing = undefined;
    });
    return this.refreshing;
  }

  private async exchangeRefreshToken(): Promise<string | null> {
    const session = this.session;
    if (!session) return null;
    // Each refresh retires the token it sends. Another window sharing this persistence may have
    // rotated it meanwhile: the saved one is then the newest, and sending ours would end the session.
    const saved = this.saved();
    if (saved?.uid === session.uid) session.refreshToken = saved.refreshToken;
    let answer: TokenAnswer;
    try {
      answer = await requestJson<TokenAnswer>(this.app as AppInternals, ACCOUNT_ENDPOINTS.refresh, {
        body: { refreshToken: session.refreshToken },
        authenticate: false,
      });
    } catch (error) {
      if (this.session !== session) return this.session?.idToken ?? null;
      if (error instanceof BackendError && SESSION_OVER.has(error.code)) {
        this.adopt(null);
        throw error;
      }
      this.scheduleRefresh(RETRY_REFRESH_MS);
      throw networkError(error);
    }
    if (this.session !== session) return this.session?.idToken ?? null;
    this.adopt(sessionFrom(answer, session));
    return answer.idToken;
  }

  /** Installs a session (or none), saves it, schedules its refresh and tells observers. */
  private adopt(session: Session | null): void {
    const previous = this.currentUser;
    this.session = session;
    this.store.write(
      this.storageKey,
      session
        ? JSON.stringify({
            uid: session.uid,
            email: session.email,
            refreshToken: session.refreshToken,
          })
        : null,
    );
    clearTimeout(this.refreshTimer);
    if (session) this.scheduleRefresh(session.expiresAt - Date.now() - REFRESH_LEAD_MS);
    if (session?.uid !== previous?.uid) {
      this.currentUser = session ? new SessionUser(this, session.uid, session.email) : null;
    }
    const user = this.currentUser;
    for (const observer of this.tokenObservers) notify(observer, user);
    for (const listener of (this.app as AppInternals).tokenListeners) listener();
    if (user !== previous) for (const observer of this.stateObservers) notify(observer, user);
  }

  private scheduleRefresh(delayMs: number): void {
    clearTimeout(this.refreshTimer);
    if ((this.app as AppInternals).deleted) return;
    this.refreshTimer = setTimeout(
      () => {
        this.refresh().catch(() => undefined);
      },
      Math.max(0, delayMs),
    );
  }

  /** @internal */
  async _signIn(email: string, password: string): Promise<User> {
    await this.ready;
    let answer: TokenAnswer;
    try {
      answer = await requestJson<TokenAnswer>(this.app as AppInternals, ACCOUNT_ENDPOINTS.signIn, {
        body: { email, password },
        authenticate: false,
      });
    } catch (error) {
      throw networkError(error);
    }
    this.adopt(sessionFrom(answer, null));
    return this.currentUser!;
  }

  /** @internal */
  async _signOut(): Promise<void> {
    await this.ready;
    const session = this.session;
    if (!session) return;
    this.adopt(null);
    // Ends the session on the server too; being signed out locally does not depend on it.
    await requestJson(this.app as AppInternals, ACCOUNT_ENDPOINTS.signOut, {
      body: { refreshToken: session.refreshToken },
      authenticate: false,
    }).catch(() => undefined);
  }

  /** @internal */
  _setPersistence(persistence: Persistence): void {
    const saved = this.store.read(this.storageKey);
    this.store.write(this.storageKey, null);
    this.store = sessionStore(persistence);
    if (saved) this.store.write(this.storageKey, saved);
  }

  /** @internal */
  _observe(kind: 'state' | 'token', nextOrObserver: NextOrObserver<User | null>): Unsubscribe {
    const callback =
      typeof nextOrObserver === 'function'
        ? nextOrObserver
        : (user: User | null) => nextOrObserver.next?.(user);
    const observers = kind === 'state' ? this.stateObservers : this.tokenObservers;
    let live = true;
    // Like the modular SDKs: the current state arrives first, asynchronously, once known.
    void this.ready.then(() => {
      if (!live) return;
      observers.add(callback);
      notify(callback, this.currentUser);
    });
    return () => {
      live = false;
      observers.delete(callback);
    };
  }

  onAuthStateChanged(nextOrObserver: NextOrObserver<User | null>): Unsubscribe {
    return this._observe('state', nextOrObserver);
  }

  /** Resolves once the saved session has been checked. */
  authStateReady(): Promise<void> {
    return this.ready;
  }

  signOut(): Promise<void> {
    return this._signOut();
  }
}

/** Network failures of account calls carry the accounts' own code. */
function networkError(error: unknown): unknown {
  if (error instanceof BackendError && error.code === 'unavailable') {
    return new BackendError('auth/network-request-failed', error.message);
  }
  return error;
}

function sessionFrom(answer: TokenAnswer, previous: Session | null): Session {
  const claims = tokenResult(answer.idToken).claims;
  const expiresIn = Number(answer.expiresIn);
  const expiresAt =
    typeof claims.exp === 'number'
      ? claims.exp * 1000
      : Date.now() + (Number.isFinite(expiresIn) ? expiresIn * 1000 : 3_600_000);
  return {
    uid: answer.uid ?? (claims.sub as string | undefined) ?? previous?.uid ?? '',
    email: answer.email ?? (claims.email as string | undefined) ?? previous?.email ?? null,
    idToken: answer.idToken,
    refreshToken: answer.refreshToken ?? previous?.refreshToken ?? '',
    expiresAt,
  };
}

function notify(observer: (user: User | null) => void, user: User | null): void {
  try {
    observer(user);
  } catch (error) {
    console.error('[backend-client] auth observer threw:', error);
  }
}

export interface AuthOptions {
  persistence?: Persistence;
}

export function initializeAuth(app: BackendApp, options: AuthOptions = {}): Auth {
  return service(app, 'auth', () => new Auth(app, options.persistence ?? browserLocalPersistence));
}

/** The app's accounts client; the session is kept in local storage unless told otherwise. */
export function getAuth(app: BackendApp): Auth {
  return initializeAuth(app);
}

export async function setPersistence(auth: Auth, persistence: Persistence): Promise<void> {
  auth._setPersistence(persistence);
}

export async function signInWithEmailAndPassword(
  auth: Auth,
  email: string,
  password: string,
): Promise<UserCredential> {
  const user = await auth._signIn(email, password);
  return { user, providerId: null, operationType: 'signIn' };
}

export function signOut(auth: Auth): Promise<void> {
  return auth._signOut();
}

export function onAuthStateChanged(
  auth: Auth,
  nextOrObserver: NextOrObserver<User | null>,
  _error?: (error: Error) => void,
): Unsubscribe {
  return auth._observe('state', nextOrObserver);
}

/** Also fires when the ID token is refreshed. */
export function onIdTokenChanged(
  auth: Auth,
  nextOrObserver: NextOrObserver<User | null>,
  _error?: (error: Error) => void,
): Unsubscribe {
  return auth._observe('token', nextOrObserver);
}

export function getIdToken(user: User, forceRefresh = false): Promise<string> {
  return user.getIdToken(forceRefresh);
}

export function getIdTokenResult(user: User, forceRefresh = false): Promise<IdTokenResult> {
  return user.getIdTokenResult(forceRefresh);
}

// The application instance: the backend's address plus the service clients created for it.
import { BackendError } from '../internal/errors';

export interface AppOptions {
  /** Base address of the backend, e.g. "http://127.0.0.1:8787". */
  backendUrl: string;
  apiKey?: string;
  authDomain?: string;
  projectId?: string;
  storageBucket?: string;
  messagingSenderId?: string;
  appId?: string;
}

export interface BackendApp {
  readonly name: string;
  readonly options: Readonly<AppOptions>;
}

/** Internal view of an app: service clients by key, and hooks the auth client installs. */
export interface AppInternals extends BackendApp {
  readonly services: Map<string, unknown>;
  /** Returns the current ID token (refreshed when close to expiry), or null when signed out. */
  getToken: (forceRefresh?: boolean) => Promise<string | null>;
  /** Listeners told when the signed-in user or their token changes. */
  readonly tokenListeners: Set<() => void>;
  /** Closers run by deleteApp (sockets, timers). */
  readonly closers: Set<() => void>;
  deleted: boolean;
}

const DEFAULT_NAME = '[DEFAULT]';
const apps = new Map<string, AppInternals>();

export function initializeApp(options: AppOptions, name: string = DEFAULT_NAME): BackendApp {
  const existing = apps.get(name);
  if (existing) {
    if (existing.options.backendUrl !== options.backendUrl) {
      throw new BackendError(
        'failed-precondition',
        `App "${name}" already exists with other options`,
      );
    }
    return existing;
  }
  if (!options.backendUrl) throw new BackendError('invalid-argument', 'backendUrl is required');
  const app: AppInternals = {
    name,
    options: { ...options, backendUrl: options.backendUrl.replace(/\/+$/, '') },
    services: new Map(),
    getToken: () => Promise.resolve(null),
    tokenListeners: new Set(),
    closers: new Set(),
    deleted: false,
  };
  apps.set(name, app);
  return app;
}

export function getApps(): BackendApp[] {
  return [...apps.values()];
}

export function getApp(name: string = DEFAULT_NAME): BackendApp {
  const app = apps.get(name);
  if (!app) throw new BackendError('not-found', `No app named "${name}"; call initializeApp first`);
  return app;
}

/** Closes the app's connections and timers and forgets it. */
export async function deleteApp(app: BackendApp): Promise<void> {
  const internals = app as AppInternals;
  internals.deleted = true;
  for (const close of internals.closers) close();
  internals.closers.clear();
  // A newer app registered under the same name after this one was deleted stays.
  if (apps.get(app.name) === app) apps.delete(app.name);
}

/** Returns the app's service client stored under `key`, creating it on first use. */
export function service<T>(app: BackendApp, key: string, create: (app: AppInternals) => T): T {
  const internals = app as AppInternals;
  let found = internals.services.get(key) as T | undefined;
  if (found === undefined) {
    found = create(internals);
    internals.services.set(key, found);
  }
  return found;
}

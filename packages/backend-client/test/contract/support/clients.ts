// Library clients for tests: one app per simulated program, each with its own name.
import {
  deleteApp,
  getAuth,
  getFirestore,
  getFunctions,
  getStorage,
  initializeApp,
  signInWithEmailAndPassword,
  type BackendApp,
} from '../../../src/index';
import type { TestServer } from './server';

let appCount = 0;
const openApps = new Set<BackendApp>();

export function newClient(server: TestServer, name = `test-${++appCount}`) {
  const app = initializeApp({ backendUrl: server.url }, name);
  openApps.add(app);
  return {
    app,
    auth: getAuth(app),
    db: getFirestore(app),
    functions: getFunctions(app, 'europe-west1'),
    storage: getStorage(app),
  };
}

export type Client = ReturnType<typeof newClient>;

/** A client signed in with e-mail and password. */
export async function signedInClient(server: TestServer, email: string, password: string) {
  const client = newClient(server);
  await signInWithEmailAndPassword(client.auth, email, password);
  return client;
}

/** Closes every app the test file opened (sockets and timers). */
export async function closeClients(): Promise<void> {
  await Promise.all([...openApps].map((app) => deleteApp(app)));
  openApps.clear();
}

/** Collects what a listener receives, so a test can wait for the next value that matches. */
export class Recorder<T> {
  readonly values: T[] = [];
  readonly errors: Error[] = [];
  private cursor = 0;
  private wake?: () => void;

  readonly next = (value: T): void => {
    this.values.push(value);
    this.wake?.();
  };

  readonly error = (error: Error): void => {
    this.errors.push(error);
    this.wake?.();
  };

  /** The first value after those already taken that matches; values before it are skipped. */
  async take(matches: (value: T) => boolean = () => true, timeoutMs = 10_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      while (this.cursor < this.values.length) {
        const value = this.values[this.cursor++]!;
        if (matches(value)) return value;
      }
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no matching snapshot within ${timeoutMs} ms`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    }
  }

  async takeError(timeoutMs = 10_000): Promise<Error> {
    const deadline = Date.now() + timeoutMs;
    while (this.errors.length === 0) {
      if (Date.now() > deadline) throw new Error('no listener error');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return this.errors[0]!;
  }
}

// Where the signed-in session is kept between runs.

export interface Persistence {
  readonly type: 'LOCAL' | 'SESSION' | 'NONE';
}

export const browserLocalPersistence: Persistence = { type: 'LOCAL' };
export const browserSessionPersistence: Persistence = { type: 'SESSION' };
export const inMemoryPersistence: Persistence = { type: 'NONE' };

/** A key-value store for one persistence; browser storage access failures are swallowed. */
export interface SessionStore {
  read(key: string): string | null;
  write(key: string, value: string | null): void;
}

const memory = new Map<string, string>();

export function sessionStore(persistence: Persistence): SessionStore {
  const storage = (): Storage | undefined => {
    try {
      if (persistence.type === 'LOCAL') return globalThis.localStorage;
      if (persistence.type === 'SESSION') return globalThis.sessionStorage;
    } catch {
      // storage disabled by the browser
    }
    return undefined;
  };
  return {
    read(key) {
      try {
        const store = storage();
        return store ? store.getItem(key) : (memory.get(key) ?? null);
      } catch {
        return null;
      }
    },
    write(key, value) {
      try {
        const store = storage();
        if (!store) {
          if (value === null) memory.delete(key);
          else memory.set(key, value);
        } else if (value === null) store.removeItem(key);
        else store.setItem(key, value);
      } catch {
        // quota or privacy mode: the session just will not survive a restart
      }
    },
  };
}

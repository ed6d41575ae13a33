// The document-database client of an app.
import { service, type AppInternals, type BackendApp } from '../app/app';
import { requestJson } from '../internal/http';
import { ListenConnection } from './listen-connection';

export class Firestore {
  readonly type = 'firestore' as const;
  /** @internal */ private connection?: ListenConnection;

  /** @internal */
  constructor(readonly app: BackendApp) {}

  /** @internal POSTs to a /v1 document endpoint. */
  _post<T>(endpoint: string, body: unknown): Promise<T> {
    return requestJson<T>(this.app as AppInternals, `/v1/${endpoint}`, { body });
  }

  /** @internal The one WebSocket shared by every listener of this client. */
  _listen(): ListenConnection {
    this.connection ??= new ListenConnection(this.app as AppInternals);
    return this.connection;
  }

  /** @internal */
  _terminate(): void {
    this.connection?.close();
    this.connection = undefined;
  }
}

export function getFirestore(app: BackendApp): Firestore {
  return service(app, 'firestore', (internals) => {
    const firestore = new Firestore(app);
    internals.closers.add(() => firestore._terminate());
    return firestore;
  });
}

/** Closes the client's live connection; listeners stop receiving snapshots. */
export async function terminate(firestore: Firestore): Promise<void> {
  firestore._terminate();
}

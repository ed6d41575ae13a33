// The test-only collection sandbox/{uid}/docs, open to its owner only (server started with
// `sandbox: true`): documents of any shape for transforms, queries and listeners. Each test takes
// its own uid, so its collection starts empty.
import {
  collection,
  doc,
  type CollectionReference,
  type DocumentData,
  type DocumentReference,
} from '../../../src/index';
import type { Client } from './clients';
import type { TestServer } from './server';
import { memberClient } from './world';

export interface SandboxOwner {
  readonly client: Client;
  readonly uid: string;
  /** A document of the owner's sandbox. */
  ref(id: string): DocumentReference<DocumentData>;
  /** The owner's whole sandbox collection. */
  docs(): CollectionReference<DocumentData>;
}

export async function sandboxOwner(server: TestServer, uid: string): Promise<SandboxOwner> {
  const client = await memberClient(server, uid);
  return {
    client,
    uid,
    ref: (id) => doc(client.db, `sandbox/${uid}/docs/${id}`),
    docs: () => collection(client.db, `sandbox/${uid}/docs`),
  };
}

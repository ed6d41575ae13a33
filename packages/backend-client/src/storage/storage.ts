// File storage: upload bytes under an object name, then get an address that downloads them.
import { service, type AppInternals, type BackendApp } from '../app/app';
import { decodeTimestamp, type WireTimestamp } from '../documents/encoding';
import { BackendError } from '../internal/errors';
import { requestJson } from '../internal/http';

export class BackendStorage {
  readonly type = 'storage' as const;

  /** @internal */
  constructor(readonly app: BackendApp) {}
}

export class StorageReference {
  readonly name: string;

  /** @internal */
  constructor(
    readonly storage: BackendStorage,
    /** Object name without leading slash, e.g. "orgs/o1/users/u1/avatar/avatar_1.png". */
    readonly fullPath: string,
  ) {
    this.name = fullPath.split('/').pop() ?? '';
  }

  get parent(): StorageReference | null {
    if (!this.fullPath) return null;
    return new StorageReference(this.storage, this.fullPath.split('/').slice(0, -1).join('/'));
  }

  toString(): string {
    return `${this.storage.app.options.backendUrl}/${this.fullPath}`;
  }
}

export interface UploadMetadata {
  contentType?: string;
  cacheControl?: string;
  customMetadata?: Record<string, string>;
}

export interface FullMetadata extends UploadMetadata {
  fullPath: string;
  name: string;
  size: number;
  /** ISO 8601 time of the upload. */
  updated?: string;
  downloadURL?: string;
}

export interface UploadResult {
  readonly ref: StorageReference;
  readonly metadata: FullMetadata;
}

interface UploadAnswer {
  size: number;
  contentType: string;
  cacheControl?: string | null;
  updated?: WireTimestamp;
  downloadURL?: string;
}

export function getStorage(app: BackendApp): BackendStorage {
  return service(app, 'storage', () => new BackendStorage(app));
}

/** A reference to an object name, or to a name below another reference. */
export function ref(storageOrRef: BackendStorage | StorageReference, path = ''): StorageReference {
  const parent = storageOrRef instanceof StorageReference ? storageOrRef : undefined;
  const storage = parent ? parent.storage : (storageOrRef as BackendStorage);
  const segments = [...(parent?.fullPath ?? '').split('/'), ...path.split('/')].filter(Boolean);
  if (segments.some((segment) => segment === '.' || segment === '..')) {
    throw new BackendError('invalid-argument', `Invalid object path "${path}"`);
  }
  return new StorageReference(storage, segments.join('/'));
}

export async function uploadBytes(
  reference: StorageReference,
  data: Blob | Uint8Array | ArrayBuffer,
  metadata: UploadMetadata = {},
): Promise<UploadResult> {
  if (!reference.fullPath) throw new BackendError('invalid-argument', 'Cannot upload to the root');
  const contentType =
    metadata.contentType ??
    (data instanceof Blob && data.type ? data.type : 'application/octet-stream');
  const headers: Record<string, string> = { 'Content-Type': contentType };
  if (metadata.cacheControl) headers['X-Cache-Control'] = metadata.cacheControl;
  const answer = await requestJson<UploadAnswer>(
    reference.storage.app as AppInternals,
    `/v1/storage/upload?name=${encodeURIComponent(reference.fullPath)}`,
    { method: 'POST', headers, rawBody: data as BodyInit },
  );
  return {
    ref: reference,
    metadata: {
      fullPath: reference.fullPath,
      name: reference.name,
      size: answer.size,
      contentType: answer.contentType,
      cacheControl: answer.cacheControl ?? undefined,
      updated: answer.updated ? decodeTimestamp(answer.updated).toDate().toISOString() : undefined,
      downloadURL: answer.downloadURL,
      customMetadata: metadata.customMetadata,
    },
  };
}

export async function getDownloadURL(reference: StorageReference): Promise<string> {
  const answer = await requestJson<{ downloadURL: string }>(
    reference.storage.app as AppInternals,
    '/v1/storage/downloadUrl',
    { body: { name: reference.fullPath } },
  );
  return answer.downloadURL;
}

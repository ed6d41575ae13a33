// File storage: upload bytes under an object path, then get an address that downloads them.
import { service, type AppInternals, type BackendApp } from '../app/app';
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
    /** Object path without leading slash, e.g. "orgs/o1/users/u1/avatar/avatar_1.png". */
    readonly fullPath: string,
  ) {
    this.name = fullPath.split('/').pop() ?? '';
  }

  get parent(): StorageReference | null {
    if (!this.fullPath) return null;
    return new StorageReference(this.storage, this.fullPath.split('/').slice(0, -1).join('/'));
  }

  toString(): string {
    return `${this.storage.app.options.backendUrl}/v1/storage/o/${this.fullPath}`;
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
  updated?: string;
  contentType?: string;
}

export interface UploadResult {
  readonly ref: StorageReference;
  readonly metadata: FullMetadata;
}

export function getStorage(app: BackendApp): BackendStorage {
  return service(app, 'storage', () => new BackendStorage(app));
}

/** A reference to an object path, or to a path below another reference. */
export function ref(storageOrRef: BackendStorage | StorageReference, path = ''): StorageReference {
  const base = storageOrRef instanceof StorageReference ? storageOrRef.fullPath : '';
  const storage = storageOrRef instanceof StorageReference ? storageOrRef.storage : storageOrRef;
  const segments = [...base.split('/'), ...path.split('/')].filter(Boolean);
  if (segments.some((segment) => segment === '.' || segment === '..')) {
    throw new BackendError('invalid-argument', `Invalid object path "${path}"`);
  }
  return new StorageReference(storage, segments.join('/'));
}

function objectEndpoint(reference: StorageReference): string {
  return `/v1/storage/o/${reference.fullPath.split('/').map(encodeURIComponent).join('/')}`;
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
  const answer = await requestJson<FullMetadata>(
    reference.storage.app as AppInternals,
    objectEndpoint(reference),
    {
      method: 'POST',
      headers,
      rawBody: data as BodyInit,
    },
  );
  return {
    ref: reference,
    metadata: { ...answer, fullPath: reference.fullPath, name: reference.name },
  };
}

export async function getDownloadURL(reference: StorageReference): Promise<string> {
  const answer = await requestJson<{ downloadUrl: string }>(
    reference.storage.app as AppInternals,
    `${objectEndpoint(reference)}?downloadUrl`,
  );
  return answer.downloadUrl;
}

// File storage against the real server: upload with metadata, then download by address.
import { afterAll, describe, expect, it } from 'vitest';
import { BackendError, getDownloadURL, ref, uploadBytes } from '../../src/index';
import { closeClients } from './support/clients';
import { startServer, type TestServer } from './support/server';
import { memberClient, ORG } from './support/world';

// Features land one by one on the server: these run once it stores files.
const server: TestServer = await startServer();
const servesStorage = await server.supports('/v1/storage/downloadUrl');

afterAll(async () => {
  await closeClients();
  await server.stop();
});

// The smallest valid PNG: one transparent pixel.
const PIXEL = Uint8Array.from(
  atob(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  ),
  (c) => c.charCodeAt(0),
);

describe.runIf(servesStorage)('storage', () => {
  it('uploads with content type and cache control, and serves the bytes at the download address', async () => {
    const lea = await memberClient(server, 'lea');
    const avatar = ref(lea.storage, `orgs/${ORG}/users/lea/avatar/avatar_1739750400000.png`);
    const uploaded = await uploadBytes(avatar, PIXEL, {
      contentType: 'image/png',
      cacheControl: 'public, max-age=31536000',
    });
    expect(uploaded.metadata).toMatchObject({ size: PIXEL.length, contentType: 'image/png' });

    const url = await getDownloadURL(avatar);
    const download = await fetch(url);
    expect(download.status).toBe(200);
    expect(download.headers.get('content-type')).toBe('image/png');
    expect(download.headers.get('cache-control')).toBe('public, max-age=31536000');
    expect(new Uint8Array(await download.arrayBuffer())).toEqual(PIXEL);
  });

  it.each([
    [
      'permission-denied',
      "another member's folder",
      'orgs/org-test/users/tom/avatar/a.png',
      'image/png',
    ],
    [
      'invalid-argument',
      'a type that is not an image',
      'orgs/org-test/users/lea/avatar/a.txt',
      'text/plain',
    ],
  ])('refuses with %s an upload to %s', async (code, _what, path, contentType) => {
    const lea = await memberClient(server, 'lea');
    const error = await uploadBytes(ref(lea.storage, path), PIXEL, { contentType }).catch(
      (caught: unknown) => caught,
    );
    expect(error).toBeInstanceOf(BackendError);
    expect((error as BackendError).code).toBe(code);
  });

  it('reports not-found for the address of a missing object', async () => {
    const lea = await memberClient(server, 'lea');
    const missing = ref(lea.storage, `orgs/${ORG}/users/lea/avatar/none.png`);
    await expect(getDownloadURL(missing)).rejects.toMatchObject({ code: 'not-found' });
  });
});

// File storage against the real server: upload with metadata, then download by address.
import { afterAll, describe, expect, it } from 'vitest';
import type { AppInternals } from '../../src/app/app';
import { BackendError, getDownloadURL, ref, uploadBytes } from '../../src/index';
import { closeClients, newClient } from './support/clients';
import { startServer, type TestServer } from './support/server';
import { memberClient, ORG } from './support/world';

const server: TestServer = await startServer();

/** A member of another organisation. */
async function outsiderClient() {
  const token = await server.admin('mint-token', '--uid', 'eve', '--org', 'org-other');
  const client = newClient(server);
  (client.app as AppInternals).getToken = async () => token;
  return client;
}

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

describe('storage', () => {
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

  it('serves byte ranges and refuses a wrong token with not-found', async () => {
    const lea = await memberClient(server, 'lea');
    const avatar = ref(lea.storage, `orgs/${ORG}/users/lea/avatar/avatar_1739750400001.png`);
    await uploadBytes(avatar, PIXEL, { contentType: 'image/png' });
    const url = await getDownloadURL(avatar);

    const part = await fetch(url, { headers: { Range: 'bytes=0-3' } });
    expect(part.status).toBe(206);
    expect(part.headers.get('content-range')).toBe(`bytes 0-3/${PIXEL.length}`);
    expect(new Uint8Array(await part.arrayBuffer())).toEqual(PIXEL.slice(0, 4));

    const beyond = await fetch(url, { headers: { Range: `bytes=${PIXEL.length}-` } });
    expect(beyond.status).toBe(416);

    const forged = new URL(url);
    forged.searchParams.set('token', 'A'.repeat(32));
    expect((await fetch(forged)).status).toBe(404);
  });

  it('gives download addresses to members of the organisation only', async () => {
    const lea = await memberClient(server, 'lea');
    const tom = await memberClient(server, 'tom');
    const path = `orgs/${ORG}/users/lea/avatar/avatar_1739750400002.png`;
    await uploadBytes(ref(lea.storage, path), PIXEL, { contentType: 'image/png' });
    expect(await getDownloadURL(ref(tom.storage, path))).toBe(
      await getDownloadURL(ref(lea.storage, path)),
    );
    const eve = await outsiderClient();
    await expect(getDownloadURL(ref(eve.storage, path))).rejects.toMatchObject({
      code: 'permission-denied',
    });
  });

  it('keeps objects and their addresses across a restart', async () => {
    const lea = await memberClient(server, 'lea');
    const avatar = ref(lea.storage, `orgs/${ORG}/users/lea/avatar/avatar_1739750400003.png`);
    await uploadBytes(avatar, PIXEL, { contentType: 'image/png' });
    const url = await getDownloadURL(avatar);
    await server.restart();
    const download = await fetch(url);
    expect(download.status).toBe(200);
    expect(new Uint8Array(await download.arrayBuffer())).toEqual(PIXEL);
    expect(await getDownloadURL(avatar)).toBe(url);
  });
});

import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { deleteApp, initializeApp } from '../app/app';
import { Timestamp } from '../documents/timestamp';
import { getFunctions, httpsCallable } from './functions';

const app = initializeApp({ backendUrl: 'http://backend.test' }, 'functions-test');
const functions = getFunctions(app, 'europe-west1');

function answer(status: number, body: unknown) {
  const requests: { url: string; body: unknown }[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    requests.push({ url, body: JSON.parse(String(init.body)) });
    if (body instanceof Error) throw body;
    return new Response(JSON.stringify(body), { status });
  });
  return requests;
}

afterEach(() => vi.unstubAllGlobals());
afterAll(() => deleteApp(app));

describe('httpsCallable', () => {
  it('posts {data} and hands back the decoded result', async () => {
    const requests = answer(200, {
      result: { at: { $timestamp: { seconds: 5, nanoseconds: 0 } }, ok: true },
    });
    const call = httpsCallable<{ when: Timestamp }, { at: Timestamp; ok: boolean }>(
      functions,
      'createLiveQuiz',
    );
    const { data } = await call({ when: new Timestamp(1, 0) });
    expect(requests[0]).toEqual({
      url: 'http://backend.test/functions/createLiveQuiz',
      body: { data: { when: { $timestamp: { seconds: 1, nanoseconds: 0 } } } },
    });
    expect(data.at).toEqual(new Timestamp(5, 0));
    expect(data.ok).toBe(true);
  });

  it('gives errors the functions/ prefix, with message and details', async () => {
    answer(429, {
      error: { code: 'resource-exhausted', message: 'Déjà relancée.', details: { field: 'x' } },
    });
    await expect(httpsCallable(functions, 'resendInvitation')({})).rejects.toMatchObject({
      code: 'functions/resource-exhausted',
      message: 'Déjà relancée.',
      details: { field: 'x' },
    });
  });

  it('reports an unreachable server as unavailable, with "network" in the message', async () => {
    answer(0, new TypeError('fetch failed'));
    const error = await httpsCallable(functions, 'joinLeague')({}).catch((e: Error) => e);
    expect(error).toMatchObject({ code: 'functions/unavailable' });
    expect((error as Error).message).toContain('network');
  });
});

import { describe, expect, it } from 'vitest';
import { deleteApp, getApp, initializeApp } from './app';

describe('deleteApp', () => {
  it('leaves a newer app of the same name in place when an old one is deleted again', async () => {
    const first = initializeApp({ backendUrl: 'http://127.0.0.1:1' }, 'reused');
    await deleteApp(first);
    const second = initializeApp({ backendUrl: 'http://127.0.0.1:2' }, 'reused');
    await deleteApp(first);
    expect(getApp('reused')).toBe(second);
    await deleteApp(second);
    expect(() => getApp('reused')).toThrow();
  });
});

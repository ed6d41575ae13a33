import { afterEach, describe, expect, it, vi } from 'vitest';

import { isDesktopApp, setBadgeCount, type DesktopBridge } from './desktopBridge';

describe('desktop bridge', () => {
  afterEach(() => {
    delete window.__QUORVEL__;
  });

  it('is inert in a browser', () => {
    expect(isDesktopApp()).toBe(false);
    expect(() => setBadgeCount(3)).not.toThrow();
  });

  it.each([
    ['resolves', () => Promise.resolve(null)],
    ['rejects', () => Promise.reject(new Error('not allowed'))],
    [
      'throws',
      () => {
        throw new Error('gone');
      },
    ],
  ])('sends the badge count and ignores a bridge that %s', async (_name, behaviour) => {
    const invoke = vi.fn(behaviour);
    window.__QUORVEL__ = { invoke } as unknown as DesktopBridge;
    expect(isDesktopApp()).toBe(true);
    expect(() => setBadgeCount(12)).not.toThrow();
    await Promise.resolve();
    expect(invoke).toHaveBeenCalledWith('set_badge_count', { count: 12 });
  });
});

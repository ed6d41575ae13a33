import { afterEach, describe, expect, it, vi } from 'vitest';

import { assertConnected } from './connectivity';

describe('assertConnected', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [false, 'Pas de connexion internet'],
    [true, null],
  ])('online flag %s', (onLine, message) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(onLine);
    if (message) expect(() => assertConnected()).toThrow(message);
    else expect(() => assertConnected()).not.toThrow();
  });
});

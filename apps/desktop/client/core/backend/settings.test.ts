import { describe, expect, it } from 'vitest';

import { defaultBackendUrl } from './settings';

describe('defaultBackendUrl', () => {
  it.each([
    [{ protocol: 'https:', origin: 'https://quorvel.example.com' }, 'https://quorvel.example.com'],
    [{ protocol: 'http:', origin: 'http://127.0.0.1:9000' }, 'http://127.0.0.1:9000'],
    [{ protocol: 'quorvel-app:', origin: 'null' }, 'http://127.0.0.1:8787'],
    [undefined, 'http://127.0.0.1:8787'],
  ])('%o → %s', (location, expected) => {
    expect(defaultBackendUrl(location)).toBe(expected);
  });
});

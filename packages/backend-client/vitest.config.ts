import { defineConfig } from 'vitest/config';

// Unit tests: no server, no network.
export default defineConfig({
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
  },
});

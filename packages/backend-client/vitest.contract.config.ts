import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Contract tests: each file starts a real quorvel-server on a free port with a fresh data folder.
export default defineConfig({
  test: {
    include: ['test/contract/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['test/contract/support/setup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // Files run side by side, each with its own server.
    maxWorkers: Math.max(2, availableParallelism()),
    pool: 'forks',
    // Node 20 has the browser WebSocket behind a flag; later versions have it built in.
    poolOptions: {
      forks: { execArgv: typeof WebSocket === 'undefined' ? ['--experimental-websocket'] : [] },
    },
  },
});

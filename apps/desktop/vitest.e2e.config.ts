import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// End-to-end tests: real backend process, real Chromium, the built export.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    globalSetup: ['e2e/support/globalSetup.ts'],
    // A journey that takes 10 s on a quiet machine takes 50 s beside the other files on two busy
    // cores: the limit catches a hang, not a slow machine.
    testTimeout: 150_000,
    hookTimeout: 60_000,
    // Files run side by side, each with its own server and browser.
    maxWorkers: Math.max(2, availableParallelism()),
  },
});

import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic' },
  build: { outDir: 'out', emptyOutDir: true },
  server: { port: 3000, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['app/**/*.test.{ts,tsx}', 'client/**/*.test.{ts,tsx}'],
  },
});

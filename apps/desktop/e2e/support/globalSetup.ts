// One cache folder per test run, shared by the test files (the demo template, filled once, lives there).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    e2eCacheDir: string;
  }
}

export default function setup(project: TestProject) {
  const cacheDir = mkdtempSync(join(tmpdir(), 'quorvel-e2e-cache-'));
  project.provide('e2eCacheDir', cacheDir);
  return () => rmSync(cacheDir, { recursive: true, force: true });
}

// Starts a real quorvel-server process for a test file and stops it afterwards.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const repoRoot = resolve(import.meta.dirname, '../../../..');

export const exportDir = resolve(repoRoot, 'apps/desktop/out');

export function serverBinary(): string {
  return process.env.QUORVEL_SERVER_BIN ?? resolve(repoRoot, 'build/backend/quorvel-server');
}

export async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      probe.close(() => resolvePort(port));
    });
  });
}

export interface RunningBackend {
  url: string;
  port: number;
  dataDir: string;
  stop(): Promise<void>;
}

async function waitForHealth(url: string, child: ChildProcess): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`quorvel-server exited with ${child.exitCode}`);
    try {
      const response = await fetch(`${url}/healthz`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((wait) => setTimeout(wait, 50));
  }
  throw new Error('quorvel-server did not become healthy');
}

/** A fresh, empty data folder for one server. */
export function newDataDir(): string {
  return mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
}

/**
 * Starts a server on a free port serving `webRoot` (the built export by default); it owns `dataDir`
 * (a new empty one by default) and removes it on stop.
 */
export async function startBackend(
  extraArgs: string[] = [],
  dataDir: string = newDataDir(),
  webRoot: string = exportDir,
): Promise<RunningBackend> {
  const port = await freePort();
  const child = spawn(
    serverBinary(),
    ['serve', '--port', String(port), '--web-root', webRoot, ...extraArgs],
    { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, QUORVEL_DATA_DIR: dataDir } },
  );
  const url = `http://127.0.0.1:${port}`;
  await waitForHealth(url, child);
  return {
    url,
    port,
    dataDir,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// Starts a real quorvel-server for a test file: a free port, a fresh data folder, stopped afterwards.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

const repoRoot = resolve(import.meta.dirname, '../../../../..');

export function serverBinary(): string {
  return process.env.QUORVEL_SERVER_BIN ?? resolve(repoRoot, 'build/backend/quorvel-server');
}

async function freePort(): Promise<number> {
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

export interface TestServer {
  readonly url: string;
  readonly dataDir: string;
  /** Runs `quorvel-server admin <args> --data-dir <dataDir>` and returns its standard output. */
  admin(...args: string[]): Promise<string>;
  /** The same, with `input` written to the command's standard input (passwords). */
  adminWithInput(input: string, ...args: string[]): Promise<string>;
  /** Stops the process (the data folder stays) and starts it again on the same port. */
  restart(): Promise<void>;
  stop(): Promise<void>;
}

async function waitForHealth(url: string, child: ChildProcess): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`quorvel-server exited with ${child.exitCode}`);
    try {
      if ((await fetch(`${url}/healthz`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((wait) => setTimeout(wait, 50));
  }
  throw new Error('quorvel-server did not become healthy');
}

async function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  await exited;
}

export interface ServerOptions {
  /** Opens the test-only collection sandbox/{uid}/docs/{docId} to its owner. */
  readonly sandbox?: boolean;
  /** Further environment variables of the server (QUORVEL_TEST_* settings). */
  readonly env?: Record<string, string>;
}

export async function startServer(
  extraArgs: string[] = [],
  options: ServerOptions = {},
): Promise<TestServer> {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-client-'));
  const url = `http://127.0.0.1:${port}`;
  const launch = async () => {
    const child = spawn(
      serverBinary(),
      ['--log-level', 'warn', 'serve', '--port', String(port), '--data-dir', dataDir, ...extraArgs],
      {
        stdio: ['ignore', 'inherit', 'inherit'],
        env: {
          ...process.env,
          QUORVEL_TEST_SANDBOX: options.sandbox ? '1' : '0',
          ...options.env,
        },
      },
    );
    await waitForHealth(url, child);
    return child;
  };
  let child = await launch();
  return {
    url,
    dataDir,
    async admin(...args) {
      const { stdout } = await promisify(execFile)(serverBinary(), [
        'admin',
        ...args,
        '--data-dir',
        dataDir,
      ]);
      return stdout.trim();
    },
    async adminWithInput(input, ...args) {
      const run = promisify(execFile)(serverBinary(), ['admin', ...args, '--data-dir', dataDir]);
      run.child.stdin?.end(`${input}\n`);
      const { stdout } = await run;
      return stdout.trim();
    },
    async restart() {
      await stopProcess(child);
      child = await launch();
    },
    async stop() {
      await stopProcess(child);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

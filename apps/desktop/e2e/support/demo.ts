// The demo organisation ("Éclat Conseil", id `demo`) and the admin commands the tests drive it with.
// Seeding is slow, so it runs once per test run into a template folder that each test file copies.
import { execFile } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, inject } from 'vitest';

import { newDataDir, serverBinary, startBackend, type RunningBackend } from './backend';
import { launchBrowser } from './browser';

export const DEMO_ORG_ID = 'demo';
export const DEMO_ORG_NAME = 'Éclat Conseil';
/** Password every demo account gets in these tests (never used outside a throw-away data folder). */
export const DEMO_PASSWORD = 'e2e-Eclat-2026!';

export const demoAccounts = {
  admin: 'admin@demo.quorvel.fr',
  manager: 'manager@demo.quorvel.fr',
  member: 'membre@demo.quorvel.fr',
} as const;

/** Time a test file's beforeAll may need when it is the one that seeds the template. */
export const SEEDING_TIMEOUT = 180_000;

/** Runs `quorvel-server admin …` (or any subcommand) against a data folder; rejects with its stderr. */
export function runServerCommand(
  args: string[],
  options: { stdin?: string; env?: Record<string, string> } = {},
): Promise<string> {
  return new Promise((resolveRun, reject) => {
    const child = execFile(
      serverBinary(),
      args,
      { env: { ...process.env, ...options.env }, timeout: 150_000 },
      (error, stdout, stderr) => {
        if (error)
          reject(new Error(`quorvel-server ${args.join(' ')} failed: ${stderr || error.message}`));
        else resolveRun(stdout);
      },
    );
    if (options.stdin !== undefined) child.stdin?.end(options.stdin);
    else child.stdin?.end();
  });
}

export function runAdmin(dataDir: string, args: string[], stdin?: string): Promise<string> {
  return runServerCommand(['admin', ...args, '--data-dir', dataDir], { stdin });
}

/**
 * Seeds the demo organisation into `dataDir` and opens the check-in every day of the week, so that
 * tests do not depend on today's weekday.
 */
export async function seedDemo(dataDir: string): Promise<void> {
  await runServerCommand(['seed-demo', '--data-dir', dataDir], {
    env: { QUORVEL_DEMO_PASSWORD: DEMO_PASSWORD },
  });
  await runAdmin(dataDir, [
    'org',
    'create',
    '--id',
    DEMO_ORG_ID,
    '--name',
    DEMO_ORG_NAME,
    '--mood-days',
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
  ]);
}

/**
 * The prepared demo folder. Files run in parallel: the first to take the lock fills it, the others
 * wait until it is ready (or until filling it failed).
 */
async function demoTemplate(): Promise<string> {
  const template = join(inject('e2eCacheDir'), 'demo-template');
  const failed = `${template}.failed`;
  try {
    mkdirSync(`${template}.lock`);
  } catch {
    const deadline = Date.now() + SEEDING_TIMEOUT;
    while (!existsSync(template)) {
      if (existsSync(failed)) throw new Error(readFileSync(failed, 'utf8'));
      if (Date.now() > deadline) throw new Error('the demo template was not seeded in time');
      await new Promise((wait) => setTimeout(wait, 100));
    }
    return template;
  }
  const seeding = `${template}.partial`;
  try {
    mkdirSync(seeding);
    await seedDemo(seeding);
    renameSync(seeding, template);
  } catch (error) {
    writeFileSync(failed, `seeding the demo template failed: ${String(error)}`);
    throw error;
  }
  return template;
}

/** A server of its own with a freshly seeded demo organisation (serving `webRoot` if given). */
export async function startDemoBackend(webRoot?: string): Promise<RunningBackend> {
  const dataDir = newDataDir();
  cpSync(await demoTemplate(), dataDir, { recursive: true });
  return startBackend([], dataDir, webRoot);
}

export interface DemoRun {
  backend: RunningBackend;
  browser: Browser;
}

/** Inside a describe: a server with a fresh demo organisation and a browser for its tests. */
export function useDemo(): DemoRun {
  const run = {} as DemoRun;
  beforeAll(async () => {
    [run.backend, run.browser] = await Promise.all([startDemoBackend(), launchBrowser()]);
  }, SEEDING_TIMEOUT);
  afterAll(async () => {
    await run.browser?.close();
    await run.backend?.stop();
  });
  return run;
}

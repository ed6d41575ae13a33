// The GIF picker of a deployment that names a GIF service, against the real server in Chromium. The
// GIF service is outside and cannot be reached here: a local stand-in answers its search API and
// serves its media. The export is built for this file with the service's settings.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import type { RunningBackend } from './support/backend';
import { launchBrowser } from './support/browser';
import { demoAccounts, SEEDING_TIMEOUT, startDemoBackend } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';

const API_HOST = 'gifs.e2e.test';
const MEDIA_HOST = 'media.gifs.e2e.test';
const appDir = resolve(import.meta.dirname, '..');
const run = promisify(execFile);
// This file builds its own export first: a whole web build, beside the other files' browsers.
const EXPORT_BUILD_TIMEOUT = 240_000;

// 1×1 pictures, stretched by the picker's layout.
const RED_GIF = Buffer.from('R0lGODlhAQABAIABAP8AAP///ywAAAAAAQABAAACAkQBADs=', 'base64');

const gif = (id: string, title: string, previewHost = MEDIA_HOST) => ({
  id,
  title,
  images: { fixed_width_small: { url: `https://${previewHost}/media/${id}/200w.gif` } },
});

/** What the stand-in answers: trending, a search, nothing, or a failure. */
function answerFor(url: URL): { status: number; body: unknown } {
  if (url.searchParams.get('api_key') !== 'e2e-gif-key') return { status: 401, body: {} };
  if (url.pathname === '/v1/gifs/trending') {
    return {
      status: 200,
      body: {
        data: [
          gif('Trend1', 'Danse'),
          gif('Trend2', 'Applaudissements'),
          // A preview from elsewhere, or an id that is not one: never shown, never loaded.
          gif('Evil1', 'Ailleurs', 'tracker.e2e.test'),
          { id: '../../x', title: 'Chemin', images: { fixed_width_small: { url: 'x' } } },
        ],
      },
    };
  }
  const query = url.searchParams.get('q');
  if (query === 'panne') return { status: 500, body: {} };
  if (query === 'bravo' && url.searchParams.get('lang') === 'fr') {
    return { status: 200, body: { data: [gif('Bravo123', 'Bravo')] } };
  }
  return { status: 200, body: { data: [] } };
}

interface OutsideRequest {
  address: string;
  referer: string | undefined;
}

/** The stand-in GIF service for every page of `context`; returns the outside requests made. */
async function standInGifService(context: BrowserContext): Promise<OutsideRequest[]> {
  const outside: OutsideRequest[] = [];
  context.on('request', (request) => {
    const host = new URL(request.url()).hostname;
    if (!['127.0.0.1', 'localhost'].includes(host) && !request.url().startsWith('data:')) {
      outside.push({ address: request.url(), referer: request.headers()['referer'] });
    }
  });
  await context.route(`https://${API_HOST}/**`, async (route) => {
    const answer = answerFor(new URL(route.request().url()));
    await route.fulfill({
      status: answer.status,
      contentType: 'application/json',
      headers: { 'Access-Control-Allow-Origin': '*' },
      body: JSON.stringify(answer.body),
    });
  });
  await context.route(`https://${MEDIA_HOST}/**`, (route) =>
    route.fulfill({ status: 200, contentType: 'image/gif', body: RED_GIF }),
  );
  return outside;
}

describe('GIF picker with a GIF service', () => {
  let exportDir: string;
  let backend: RunningBackend;
  let browser: Browser;

  beforeAll(async () => {
    exportDir = mkdtempSync(join(tmpdir(), 'quorvel-gif-export-'));
    const env = {
      ...process.env,
      VITE_QUORVEL_GIPHY_API_KEY: 'e2e-gif-key',
      VITE_QUORVEL_GIPHY_API_HOST: API_HOST,
      VITE_QUORVEL_GIPHY_MEDIA_HOST: MEDIA_HOST,
    };
    await run('npx', ['--no-install', 'vite', 'build', '--outDir', exportDir, '--emptyOutDir'], {
      cwd: appDir,
      env,
    });
    await run('node', ['scripts/export-pages.mjs', exportDir], { cwd: appDir, env });
    [backend, browser] = await Promise.all([startDemoBackend(exportDir), launchBrowser()]);
  }, SEEDING_TIMEOUT + EXPORT_BUILD_TIMEOUT);

  afterAll(async () => {
    await browser?.close();
    await backend?.stop();
    rmSync(exportDir, { recursive: true, force: true });
  });

  const panel = (page: Page) => page.getByTestId('wall-panel');

  it('searches in French, shows only the service’s previews, survives a failure and posts the GIF with the text', async () => {
    const page = await newPage(browser);
    const outside = await standInGifService(page.context());
    await signIn(page, backend.url, demoAccounts.member);
    await panel(page).getByTestId('wall-post').first().waitFor();

    const box = panel(page).getByRole('textbox', { name: 'Ecrire sur le mur...' });
    await box.fill('Bravo l’équipe !');
    await panel(page).getByRole('button', { name: 'GIF' }).click();
    const picker = page.getByRole('dialog', { name: 'Choisir un GIF' });
    await expect.poll(() => picker.getByRole('img').count()).toBe(2);

    const search = picker.getByRole('textbox', { name: 'Rechercher un GIF' });
    await search.fill('panne');
    await picker.getByText('Aucun GIF trouve').waitFor();
    await search.fill('bravo');
    await picker.getByRole('img', { name: 'Bravo' }).waitFor();
    await picker.getByRole('button', { name: 'Bravo' }).click();
    await picker.waitFor({ state: 'detached' });

    const posted = panel(page).getByTestId('wall-post').filter({ hasText: 'Bravo l’équipe !' });
    const picture = posted.locator(`img[src="https://${MEDIA_HOST}/media/Bravo123/giphy.gif"]`);
    await picture.waitFor();
    await expect.poll(() => box.inputValue()).toBe('');

    // Outside requests went only to the service, without the page's address.
    const hosts = new Set(outside.map((request) => new URL(request.address).hostname));
    expect([...hosts].sort()).toEqual([API_HOST, MEDIA_HOST].sort());
    expect(outside.filter((request) => request.referer !== undefined)).toEqual([]);
  });

  it.each(['dark', 'light'] as const)(
    'the open picker in the %s theme: no serious accessibility finding',
    async (theme) => {
      const page = await newPage(browser, { theme });
      await standInGifService(page.context());
      await signIn(page, backend.url, demoAccounts.member);
      await panel(page).getByTestId('wall-post').first().waitFor();
      await panel(page).getByRole('button', { name: 'GIF' }).click();
      const picker = page.getByRole('dialog', { name: 'Choisir un GIF' });
      await expect.poll(() => picker.getByRole('img').count()).toBe(2);
      await saveScreenshot(page, `gif-picker-${theme}`);
      expect(await seriousAccessibilityFindings(page, '[data-testid="gif-picker"]')).toEqual([]);
      await page.keyboard.press('Escape');
      await picker.waitFor({ state: 'detached' });
    },
  );
});

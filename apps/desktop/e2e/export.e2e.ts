import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startBackend, type RunningBackend } from './support/backend';
import { launchBrowser } from './support/browser';

describe('web export served by the backend', () => {
  let backend: RunningBackend;
  let browser: Browser;

  beforeAll(async () => {
    backend = await startBackend();
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await backend?.stop();
  });

  it('serves a member page from its exported file and sends a signed-out visitor to sign in', async () => {
    const page = await browser.newPage();
    const response = await page.goto(`${backend.url}/history`);
    expect(response?.status()).toBe(200);
    await expect(page.title()).resolves.toBe('Quorvel — Espace collaborateur');
    await page.getByRole('heading', { name: 'Bienvenue !' }).waitFor();
    expect(new URL(page.url()).pathname).toBe('/login');
    await page.close();
  });

  it('answers an unknown address with the not-found page', async () => {
    const page = await browser.newPage();
    const response = await page.goto(`${backend.url}/no-such-page`);
    expect(response?.status()).toBe(404);
    await expect(page.title()).resolves.toBe('404: This page could not be found.');
    await page.close();
  });
});

import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startBackend, type RunningBackend } from './support/backend';
import { launchBrowser } from './support/browser';

describe('sign-in pages against the real backend', () => {
  let backend: RunningBackend;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    backend = await startBackend();
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await backend?.stop();
  });

  it('refuses a wrong password with the French message and keeps the form usable', async () => {
    page = await browser.newPage();
    await page.goto(`${backend.url}/login`);
    await page.getByLabel('Email').fill('personne@exemple.fr');
    await page.getByPlaceholder('Votre mot de passe').fill('mauvais-mot-de-passe');
    await page.getByRole('button', { name: 'Se connecter' }).click();
    await page.getByRole('alert').getByText('Email ou mot de passe incorrect.').waitFor();
    expect(new URL(page.url()).pathname).toBe('/login');
    await expect(page.getByRole('button', { name: 'Se connecter' }).isEnabled()).resolves.toBe(
      true,
    );
    await page.close();
  });

  it('applies the stored theme before the first paint and keeps it across a reload', async () => {
    page = await browser.newPage();
    await page.goto(`${backend.url}/login`);
    await expect(page.evaluate(() => document.documentElement.className)).resolves.toBe('dark');
    await page.evaluate(() => localStorage.setItem('theme', 'light'));
    await page.reload();
    const root = await page.evaluate(() => ({
      className: document.documentElement.className,
      scheme: document.documentElement.style.colorScheme,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    expect(root).toEqual({ className: 'light', scheme: 'light', background: 'rgb(250, 250, 254)' });
    await page.close();
  });

  it('cancels zoom keys and Ctrl+wheel, and marks no desktop class in a browser', async () => {
    page = await browser.newPage();
    await page.goto(`${backend.url}/login`);
    const cancelled = await page.evaluate(() =>
      [
        new KeyboardEvent('keydown', { key: '+', ctrlKey: true, cancelable: true }),
        new KeyboardEvent('keydown', { key: '0', metaKey: true, cancelable: true }),
        new KeyboardEvent('keydown', { key: 'a', ctrlKey: true, cancelable: true }),
        new WheelEvent('wheel', { deltaY: 10, ctrlKey: true, cancelable: true }),
        new WheelEvent('wheel', { deltaY: 10, cancelable: true }),
      ].map((event) => !document.body.dispatchEvent(event)),
    );
    expect(cancelled).toEqual([true, true, false, true, false]);
    await expect(
      page.evaluate(() => document.documentElement.classList.contains('desktop-app')),
    ).resolves.toBe(false);
    await page.close();
  });

  it('moves to the slide whose dot is clicked', async () => {
    page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
    await page.goto(`${backend.url}/login`);
    await page.getByRole('heading', { name: 'Exprimez votre ressenti' }).waitFor();
    await page.getByRole('button', { name: 'Gagnez des Veraz' }).click();
    await page
      .getByText('Chaque check-in, chaque victoire rapporte des Veraz à offrir ou convertir.')
      .waitFor();
    await page.close();
  });
});

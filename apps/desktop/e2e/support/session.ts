// Browser-side steps shared by the signed-in tests.
import type { Browser, Page } from 'playwright-core';

import { DEMO_PASSWORD } from './demo';

export interface PageOptions {
  width?: number;
  height?: number;
  theme?: 'dark' | 'light';
  /**
   * Pages ask for reduced motion unless a test looks at an animation: the confetti is then never
   * drawn, so it neither covers screenshots nor burns the CI machine's cores.
   */
  motion?: 'full' | 'reduced';
}

/** A new page of its own context (own storage, own session), with the theme stored before any script runs. */
export async function newPage(browser: Browser, options: PageOptions = {}): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: options.width ?? 1440, height: options.height ?? 900 },
    locale: 'fr-FR',
    reducedMotion: options.motion === 'full' ? 'no-preference' : 'reduce',
  });
  if (options.theme) {
    await context.addInitScript((theme) => localStorage.setItem('theme', theme), options.theme);
  }
  const page = await context.newPage();
  // Closing the browser closes its pages too; their context is then already gone.
  page.on('close', () => {
    context.close().catch(() => undefined);
  });
  return page;
}

/** Signs in through the form and waits until the member frame shows the dashboard. */
export async function signIn(
  page: Page,
  baseUrl: string,
  email: string,
  password: string = DEMO_PASSWORD,
): Promise<void> {
  await page.goto(`${baseUrl}/login`);
  await page.getByLabel('Email').fill(email);
  await page.getByPlaceholder('Votre mot de passe').fill(password);
  await page.getByRole('button', { name: 'Se connecter' }).click();
  await page.waitForURL((url) => url.pathname === '/dashboard');
}

export function pathOf(page: Page): string {
  return new URL(page.url()).pathname;
}

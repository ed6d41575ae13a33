// The member's account and notifications against the real server: picture and pseudonym shown in
// the frame, a notification arriving live with the bell and the program's badge, deletion.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { DEMO_ORG_ID, demoAccounts, runAdmin, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, pathOf, signIn } from './support/session';

// A real picture, sent under a name without an extension (stored as .jpg).
const PICTURE = readFileSync(new URL('../public/icons/icon-192x192.png', import.meta.url));

/** Records what the page hands to the desktop program's badge (the bridge the program injects). */
async function withBadgeRecorder(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const calls: unknown[] = [];
    (window as unknown as { __badgeCalls: unknown[] }).__badgeCalls = calls;
    (window as unknown as { __QUORVEL__: unknown }).__QUORVEL__ = {
      invoke: (command: string, args?: Record<string, unknown>) => {
        if (command === 'set_badge_count') calls.push(args?.count);
        return Promise.resolve(null);
      },
      listen: () => Promise.resolve(() => {}),
      emit: () => Promise.resolve(),
    };
  });
}

const lastBadge = (page: Page) =>
  page.evaluate(() => (window as unknown as { __badgeCalls: unknown[] }).__badgeCalls.at(-1));

async function bellCount(page: Page): Promise<string> {
  const badge = page.getByRole('button', { name: /^Notifications/ }).locator('span');
  return (await badge.count()) === 0 ? '0' : ((await badge.first().textContent()) ?? '');
}

describe('account and notifications (demo organisation)', () => {
  const demo = useDemo();

  it('changes the picture and the pseudonym, and the frame shows them', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.getByRole('link', { name: 'Mon compte' }).click();
    await page.getByRole('heading', { name: 'Mon compte' }).waitFor();

    await page.getByLabel('Photo de profil', { exact: true }).setInputFiles({
      name: 'portrait',
      mimeType: 'image/png',
      buffer: PICTURE,
    });
    const frameAvatar = page.getByRole('link', { name: 'Mon compte' }).locator('img');
    await frameAvatar.waitFor();
    const address = decodeURIComponent((await frameAvatar.getAttribute('src')) ?? '');
    expect(address).toMatch(/\/users\/demo-membre\/avatar\/avatar_\d+\.jpg\?token=/);

    await page.getByRole('button', { name: 'Modifier le pseudo' }).click();
    const field = page.getByRole('textbox', { name: 'Pseudo' });
    await field.fill('  ab ');
    expect(await page.getByRole('button', { name: 'Enregistrer le pseudo' }).isDisabled()).toBe(
      true,
    );
    await field.fill('Léa des Données');
    await page.getByRole('button', { name: 'Enregistrer le pseudo' }).click();
    await page.getByText('Léa des Données').first().waitFor();
    // The frame's account button names the member by the new pseudonym.
    await page.getByRole('link', { name: 'Mon compte' }).hover();
    await page.getByRole('tooltip').getByText('Léa des Données').waitFor();
    await page.close();
  });

  it('shows a new notification live in the bell and the badge, and opens its page', async () => {
    const page = await newPage(demo.browser);
    await withBadgeRecorder(page);
    await signIn(page, demo.backend.url, demoAccounts.manager);
    const bell = page.getByRole('button', { name: /^Notifications/ });
    await bell.waitFor();
    await page.waitForFunction(
      () => (window as unknown as { __badgeCalls: unknown[] }).__badgeCalls.length > 0,
    );
    const before = Number(await lastBadge(page));

    await runAdmin(demo.backend.dataDir, [
      'notify',
      '--org',
      DEMO_ORG_ID,
      '--member',
      demoAccounts.manager,
      '--type',
      'checkin_reminder',
      '--key',
      'e2e-live',
    ]);
    await page.waitForFunction(
      (count) => (window as unknown as { __badgeCalls: unknown[] }).__badgeCalls.at(-1) === count,
      before + 1,
    );
    expect(await bellCount(page)).toBe(before + 1 > 9 ? '9+' : String(before + 1));

    await bell.click();
    const list = page.getByRole('dialog', { name: 'Notifications' });
    await list.getByText("Ton check-in de la semaine t'attend").first().click();
    await page.waitForURL((url) => url.pathname === '/checkin');
    await page.waitForFunction(
      (count) => (window as unknown as { __badgeCalls: unknown[] }).__badgeCalls.at(-1) === count,
      before,
    );
    await page.close();
  });

  it('lists every notification on its page, reached from the bell, and marks them all read', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.admin);
    await page.getByRole('button', { name: /^Notifications/ }).click();
    await page.getByRole('link', { name: 'Voir toutes les notifications' }).click();
    await page.waitForURL((url) => url.pathname === '/notifications');
    await page.getByText(/non lue\(s\)/).waitFor();
    expect(await seriousAccessibilityFindings(page)).toEqual([]);

    await page.getByRole('button', { name: 'Tout marquer comme lu' }).click();
    await page.getByText(/non lue\(s\)/).waitFor({ state: 'detached' });
    expect(await bellCount(page)).toBe('0');
    await page.close();
  });

  it.each(['dark', 'light'] as const)(
    'renders /account and /notifications in the %s theme',
    async (theme) => {
      const page = await newPage(demo.browser, { theme });
      await signIn(page, demo.backend.url, demoAccounts.manager);
      await page.getByRole('link', { name: 'Mon compte' }).click();
      await page.getByText('Mes collègues').waitFor();
      await page.getByText('Expiré').first().waitFor();
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `account-${theme}`);
      await page.goto(`${demo.backend.url}/notifications`);
      await page.getByRole('heading', { name: 'Notifications' }).waitFor();
      await page.locator('ul li').first().waitFor();
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `notifications-${theme}`);
      await page.getByRole('button', { name: /^Notifications/ }).click();
      await page.getByRole('dialog', { name: 'Notifications' }).locator('li').first().waitFor();
      await saveScreenshot(page, `notification-list-${theme}`);
      await page.close();
    },
  );

  it('deletes an account: the member is signed out and cannot sign in again', async () => {
    const email = 'nina.perrin@demo.quorvel.fr';
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, email);
    await page.goto(`${demo.backend.url}/account`);
    await page.getByRole('button', { name: 'Supprimer mon compte' }).click();
    const confirm = page.getByRole('button', { name: 'Supprimer définitivement' });
    expect(await confirm.isDisabled()).toBe(true);
    await page
      .getByLabel('Pour confirmer, retape ton email :')
      .fill(' NINA.PERRIN@demo.quorvel.fr ');
    await confirm.click();
    await page.waitForURL((url) => url.pathname === '/login');

    await page.getByLabel('Email').fill(email);
    await page.getByPlaceholder('Votre mot de passe').fill('e2e-Eclat-2026!');
    await page.getByRole('button', { name: 'Se connecter' }).click();
    await page.getByRole('alert').waitFor();
    expect(pathOf(page)).toBe('/login');
    await page.close();
  });
});

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { DEMO_ORG_ID, demoAccounts, runAdmin, useDemo } from './support/demo';
import { newPage, pathOf, signIn } from './support/session';

const SUSPENSION_TEXT =
  "Ton organisation Quorvel est actuellement suspendue. L'accès à l'app est désactivé en attendant qu'elle soit réactivée par l'équipe Quorvel.";

async function expectSuspensionScreen(page: Page): Promise<void> {
  // Pushed live to the open page: a few seconds at most, not a reload.
  await page.getByRole('heading', { name: 'Organisation suspendue' }).waitFor({ timeout: 10_000 });
  await page.getByText(SUSPENSION_TEXT, { exact: true }).waitFor();
  await page.getByText('Pour toute question, contacte ton administrateur ou').waitFor();
  const contact = page.getByRole('link', { name: /@/ });
  await expect(contact.getAttribute('href')).resolves.toMatch(/^mailto:[^@\s]+@[^@\s]+$/);
  expect(await page.getByRole('navigation', { name: 'Navigation principale' }).count()).toBe(0);
}

describe('organisation suspended by an administrator command (demo organisation)', () => {
  const demo = useDemo();

  it('replaces the open page with the suspension screen at once, and gives it back on reactivation', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.goto(`${demo.backend.url}/history`);
    await page.getByRole('heading', { name: 'Historique des check-ins' }).waitFor();

    await runAdmin(demo.backend.dataDir, ['org', 'deactivate', '--org', DEMO_ORG_ID]);
    await expectSuspensionScreen(page);
    expect(pathOf(page)).toBe('/history');

    await runAdmin(demo.backend.dataDir, ['org', 'reactivate', '--org', DEMO_ORG_ID]);
    await page.getByRole('heading', { name: 'Historique des check-ins' }).waitFor();
    expect(await page.getByRole('heading', { name: 'Organisation suspendue' }).count()).toBe(0);
    await page.close();
  });

  it('shows a suspended organisation to a member who signs in, and lets them sign out', async () => {
    await runAdmin(demo.backend.dataDir, ['org', 'deactivate', '--org', DEMO_ORG_ID]);
    try {
      const page = await newPage(demo.browser);
      await signIn(page, demo.backend.url, demoAccounts.manager);
      await expectSuspensionScreen(page);
      await page.goto(`${demo.backend.url}/manager/live`);
      await expectSuspensionScreen(page);

      await page.getByRole('button', { name: 'Se déconnecter' }).click();
      await page.getByRole('heading', { name: 'Bienvenue !' }).waitFor();
      expect(pathOf(page)).toBe('/login');
      await page.close();
    } finally {
      await runAdmin(demo.backend.dataDir, ['org', 'reactivate', '--org', DEMO_ORG_ID]);
    }
  });
});

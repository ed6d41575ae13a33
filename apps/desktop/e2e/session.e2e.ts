import { describe, expect, it } from 'vitest';

import { DEMO_ORG_NAME, demoAccounts, runAdmin, useDemo } from './support/demo';
import { newPage, pathOf, signIn } from './support/session';

describe('sign-in, reset and the gate of member pages (demo organisation)', () => {
  const demo = useDemo();

  it('lands on the dashboard after signing in, and stays signed in across a reload', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.getByRole('navigation', { name: 'Navigation principale' }).waitFor();
    await page.getByRole('link', { name: DEMO_ORG_NAME }).waitFor();
    await page.reload();
    await page.getByRole('navigation', { name: 'Navigation principale' }).waitFor();
    expect(pathOf(page)).toBe('/dashboard');
    await page.close();
  });

  it('refuses a demo account with a wrong password and lets it in with the right one', async () => {
    const page = await newPage(demo.browser);
    await page.goto(`${demo.backend.url}/login`);
    await page.getByLabel('Email').fill(demoAccounts.member);
    await page.getByPlaceholder('Votre mot de passe').fill('pas-le-bon-mot-de-passe');
    await page.getByRole('button', { name: 'Se connecter' }).click();
    await page.getByRole('alert').getByText('Email ou mot de passe incorrect.').waitFor();
    expect(pathOf(page)).toBe('/login');

    await signIn(page, demo.backend.url, demoAccounts.member);
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.close();
  });

  it('sends the entry page to sign-in or the dashboard, and the manager root to the live view', async () => {
    const page = await newPage(demo.browser);
    await page.goto(`${demo.backend.url}/`);
    await page.waitForURL((url) => url.pathname === '/login');

    await signIn(page, demo.backend.url, demoAccounts.admin);
    await page.goto(`${demo.backend.url}/`);
    await page.waitForURL((url) => url.pathname === '/dashboard');
    await page.goto(`${demo.backend.url}/manager`);
    await page.waitForURL((url) => url.pathname === '/manager/live');
    await page.locator('[data-frame="manager"]').waitFor();
    await page.close();
  });

  it('confirms a reset request the same way whether or not the address has an account', async () => {
    const confirmations: string[] = [];
    for (const email of [demoAccounts.member, 'personne.inconnue@demo.quorvel.fr']) {
      const page = await newPage(demo.browser);
      await page.goto(`${demo.backend.url}/forgot-password`);
      await page.getByLabel('Email').fill(email);
      await page.getByRole('button', { name: 'Envoyer le lien' }).click();
      await page.getByRole('heading', { name: 'Email envoyé !' }).waitFor();
      const text = await page.getByText('Si un compte existe pour').innerText();
      confirmations.push(text.replace(email, '<email>'));
      await page.getByRole('link', { name: 'Retour à la connexion' }).waitFor();
      await page.close();
    }
    expect(confirmations[0]).toBe(
      'Si un compte existe pour <email>, vous recevrez un lien pour réinitialiser votre mot de passe.',
    );
    expect(confirmations[1]).toBe(confirmations[0]);
  });

  it('tells an account without an organisation that it cannot enter, and only lets it sign out', async () => {
    const email = 'sans.organisation@exemple.fr';
    const password = 'Sans-orga-2026!';
    await runAdmin(
      demo.backend.dataDir,
      ['account', 'create', '--email', email, '--password-stdin'],
      password,
    );

    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, email, password);
    await page.getByRole('heading', { name: 'Accès impossible' }).waitFor();
    await page
      .getByText(
        "Vous n'êtes pas encore assigné à une organisation. Contactez votre administrateur.",
        { exact: true },
      )
      .waitFor();
    expect(await page.getByRole('navigation', { name: 'Navigation principale' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Retour à la connexion' }).click();
    await page.getByRole('heading', { name: 'Bienvenue !' }).waitFor();
    expect(pathOf(page)).toBe('/login');
    await page.goto(`${demo.backend.url}/dashboard`);
    await page.waitForURL((url) => url.pathname === '/login');
    await page.close();
  });

  it('sends an ordinary member who opens the manager area back to the dashboard', async () => {
    const page = await newPage(demo.browser);
    await signIn(page, demo.backend.url, demoAccounts.member);
    await page.goto(`${demo.backend.url}/manager/live`);
    await page.waitForURL((url) => url.pathname === '/dashboard');
    const sidebar = page.getByRole('navigation', { name: 'Navigation principale' });
    await sidebar.getByRole('link', { name: 'Mood' }).waitFor();
    expect(await sidebar.getByRole('button', { name: 'Manager' }).count()).toBe(0);
    await page.close();
  });

  it.each([
    { who: 'an administrator', email: demoAccounts.admin, seesReports: true },
    { who: 'a manager', email: demoAccounts.manager, seesReports: false },
  ])(
    'shows the manager entries to $who, "Rapports" only to administrators',
    async ({ email, seesReports }) => {
      const page = await newPage(demo.browser);
      await signIn(page, demo.backend.url, email);
      const sidebar = page.getByRole('navigation', { name: 'Navigation principale' });
      await sidebar.getByRole('button', { name: 'Manager' }).click();
      await page.waitForURL((url) => url.pathname === '/manager/live');
      await sidebar.getByRole('link', { name: 'Live' }).waitFor();
      const labels = await sidebar.getByRole('listitem').allInnerTexts();
      expect(labels.map((label) => label.trim())).toEqual([
        'Live',
        'Tendances',
        'Insights',
        'Actions',
        ...(seesReports ? ['Rapports'] : []),
      ]);
      await sidebar.getByRole('button', { name: 'Collab' }).click();
      await page.waitForURL((url) => url.pathname === '/dashboard');
      await page.close();
    },
  );
});

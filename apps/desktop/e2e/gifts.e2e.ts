// Peer gifts and cagnottes against the real server in Chromium: a gift sent from the top bar's
// "Offrir" (the sender's balance down, the receiver's up live, the card on the wall, the
// notification, a reaction and a comment); a cagnotte created, contributed to, sent and thanked;
// screenshots in both themes and axe-core.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { demoAccounts, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';
import { closeCelebration, walletBalance } from './support/wallet';

const panel = (page: Page) => page.getByTestId('wall-panel');
const giftWith = (page: Page, text: string) =>
  panel(page).getByTestId('gift-card').filter({ hasText: text });

/** Signs in and clears the announcement a sign-in may bring. */
async function openAs(browser: Parameters<typeof newPage>[0], url: string, account: string) {
  const page = await newPage(browser);
  await signIn(page, url, account);
  await closeCelebration(page);
  return page;
}

describe('gifts and cagnottes', () => {
  const demo = useDemo();

  it('sends a gift from the top bar: balances move, the card shows with a reaction and a comment', async () => {
    const lea = await openAs(demo.browser, demo.backend.url, demoAccounts.member);
    const julien = await openAs(demo.browser, demo.backend.url, demoAccounts.manager);
    const leaBefore = await walletBalance(lea);
    const julienBefore = await walletBalance(julien);
    const message = `Merci pour la revue de code ${Date.now()}`;

    await lea.getByRole('button', { name: 'Offrir' }).click();
    const dialog = lea.getByTestId('send-gift-dialog');
    await dialog.getByRole('heading', { name: 'Envoyer un gift' }).waitFor();
    await dialog.getByRole('textbox', { name: 'Rechercher un collegue' }).fill('Julien');
    await dialog.getByText('Julien Bernard').click();
    await dialog.getByRole('heading', { name: 'Details du gift' }).waitFor();
    await dialog.getByText('Gift pour Julien Bernard').waitFor();
    const send = dialog.getByRole('button', { name: /^Envoyer \d+ ɱ$/ });
    expect(await send.isDisabled()).toBe(true); // no message yet
    await dialog.getByRole('button', { name: 'Moins' }).isDisabled();
    // The demo organisation's smallest gift is 5 ɱ.
    for (let i = 0; i < 9; i += 1) await dialog.getByRole('button', { name: 'Plus' }).click();
    await dialog.getByTestId('gift-amount').getByText('10 ɱ').waitFor();
    await dialog.locator('#gift-message').fill(message);
    await dialog.getByText('Visible sur le Radezave').waitFor();
    await saveScreenshot(lea, 'gift-dialog');
    await dialog.getByRole('button', { name: 'Envoyer 10 ɱ' }).click();
    await dialog.waitFor({ state: 'detached' });

    // The backend completes it: 10 ɱ leave Léa and reach Julien, live on both sides.
    await expect.poll(() => walletBalance(lea), { timeout: 15_000 }).toBe(leaBefore - 10);
    await expect.poll(() => walletBalance(julien), { timeout: 15_000 }).toBe(julienBefore + 10);
    const card = giftWith(julien, message);
    await card.waitFor({ timeout: 15_000 });
    await card.getByText('+10 ɱ').waitFor();
    await card.getByText('Léa Dubois').waitFor();
    await julien
      .getByRole('button', { name: /Notifications/ })
      .first()
      .click();
    await julien.getByText("Léa Dubois t'a offert 10 ɱ.").first().waitFor();
    await julien.keyboard.press('Escape');

    // Julien reacts and comments; Léa sees both live.
    await card.getByRole('button', { name: 'Réagir' }).click();
    const picker = julien.getByTestId('emoji-picker');
    await picker.locator('input[type="search"]').fill('pizza');
    await picker.locator('button[aria-label="🍕"]').first().click();
    await giftWith(lea, message).getByRole('button', { name: '🍕 1' }).waitFor();
    await card.hover();
    await card.getByRole('button', { name: 'Commenter' }).click();
    const thread = panel(julien).getByTestId('thread-view');
    await thread.getByTestId('gift-card').waitFor();
    await thread.getByRole('textbox', { name: 'Repondre...' }).fill('Avec plaisir Léa !');
    await thread.getByRole('button', { name: 'Envoyer' }).click();
    await thread.getByTestId('wall-comment').getByText('Avec plaisir Léa !').waitFor();
    await giftWith(lea, message).getByText('1 commentaire').waitFor({ timeout: 15_000 });
    await saveScreenshot(lea, 'gift-card-on-wall');
    await lea.close();
    await julien.close();
  }, 120_000);

  it('creates a cagnotte, contributes, sends it, and the beneficiary thanks once', async () => {
    const lea = await openAs(demo.browser, demo.backend.url, demoAccounts.member);
    // The way a member gets there: the top bar's "Cagnotte", then "Créer une cagnotte".
    await lea.getByRole('link', { name: 'Cagnotte' }).click();
    await lea.getByRole('heading', { name: 'Cagnottes' }).waitFor();
    await lea.getByRole('link', { name: 'Créer une cagnotte' }).first().click();
    await lea.getByRole('heading', { name: 'Nouvelle cagnotte' }).waitFor();
    const create = lea.getByRole('button', { name: 'Créer la cagnotte' });
    await lea.getByLabel('Nom de la cagnotte').fill('Pot de départ de Camille');
    await lea.getByRole('button', { name: 'Départ' }).click();
    await lea.getByRole('textbox', { name: 'Rechercher un collègue' }).fill('Camille');
    await lea.getByRole('button', { name: /Camille Martin/ }).click();
    await lea.getByText('Changer').waitFor();
    expect(await create.isDisabled()).toBe(true); // no invitation text yet
    await lea.getByLabel("Message d'invitation").fill('Un petit geste pour Camille !');
    await lea.getByRole('tab', { name: 'Services' }).click();
    await lea.getByText('Sélectionnez au moins un élément.').waitFor();
    expect(await create.isDisabled()).toBe(true);
    await lea.getByRole('tab', { name: 'Organisation' }).click();
    await saveScreenshot(lea, 'cagnotte-create');
    await create.click();
    await lea.getByText('Cagnotte créée').waitFor();
    await lea.getByRole('heading', { name: 'Pot de départ de Camille' }).waitFor();
    await lea.getByText('Départ pour Camille Martin').waitFor();
    await lea.getByText('Organisateur :').waitFor();
    await lea.getByText('Léa Dubois', { exact: false }).first().waitFor();
    const id = new URL(lea.url()).searchParams.get('id');
    expect(id).toBeTruthy();

    // Léa contributes 7 ɱ with a message.
    const before = await walletBalance(lea);
    await lea.getByRole('button', { name: 'Contribuer' }).click();
    const form = lea.getByTestId('contribution-form');
    await form.getByLabel('Montant').fill('7');
    await form.getByLabel('Message *').fill('Bonne route Camille !');
    await form.getByRole('button', { name: 'Contribuer 7 ɱ' }).click();
    await lea.getByText('Contribution envoyée 🎉').waitFor();
    await lea.getByText('Contribution envoyée', { exact: true }).waitFor();
    await lea.getByTestId('teamgift-contribution').getByText('Bonne route Camille !').waitFor();
    await expect.poll(() => walletBalance(lea), { timeout: 15_000 }).toBe(before - 7);

    // Before the sending, Camille cannot open it.
    const camille = await openAs(demo.browser, demo.backend.url, demoAccounts.admin);
    const camilleBefore = await walletBalance(camille);
    await camille.goto(`${demo.backend.url}/teamgift?id=${id}`);
    await camille.getByText('Cagnotte introuvable.').waitFor();

    // Léa sends it.
    await lea.getByRole('button', { name: 'Envoyer la cagnotte' }).click();
    await lea.getByRole('heading', { name: 'Envoyer la cagnotte ?' }).waitFor();
    await lea
      .getByText(
        'La cagnotte sera transférée à Camille Martin et clôturée. Cette action est irréversible.',
      )
      .waitFor();
    await lea.getByRole('button', { name: 'Envoyer 7 ɱ' }).click();
    await lea.getByText('Cagnotte envoyée au bénéficiaire').waitFor();
    await lea.getByText('Cagnotte envoyee').waitFor();

    // Camille receives the 7 ɱ, sees the pot and thanks once.
    await camille.goto(`${demo.backend.url}/teamgift?id=${id}`);
    await camille.getByRole('heading', { name: 'Pot de départ de Camille' }).waitFor();
    await camille.getByText('Départ', { exact: true }).waitFor();
    await closeCelebration(camille);
    await expect.poll(() => walletBalance(camille), { timeout: 15_000 }).toBe(camilleBefore + 7);
    await camille.getByRole('button', { name: 'Écrire un mot de remerciement' }).click();
    await camille
      .getByLabel('Votre message de remerciement')
      .fill('Merci à tous, vous allez me manquer !');
    await camille.getByRole('button', { name: 'Envoyer mon merci' }).click();
    await camille.getByText('Merci envoyé 💛').waitFor();
    await camille.getByTestId('teamgift-thanks').getByText('Merci de Camille Martin').waitFor();
    expect(
      await camille.getByRole('button', { name: 'Écrire un mot de remerciement' }).count(),
    ).toBe(0);
    await lea
      .getByTestId('teamgift-thanks')
      .getByText('Merci à tous, vous allez me manquer !')
      .waitFor();
    await saveScreenshot(lea, 'cagnotte-sent-thanked');
    await lea.close();
    await camille.close();
  }, 120_000);

  it.each(['light', 'dark'] as const)(
    'shows the gift dialog, the cagnottes and the wall in the %s theme without serious axe findings',
    async (theme) => {
      const page = await newPage(demo.browser, { theme });
      await signIn(page, demo.backend.url, demoAccounts.member);
      await closeCelebration(page);
      await panel(page).getByTestId('gift-card').first().waitFor();
      expect(await seriousAccessibilityFindings(page, '[data-testid="wall-panel"]')).toEqual([]);
      await saveScreenshot(page, `gifts-wall-${theme}`);

      await page.getByRole('button', { name: 'Offrir' }).click();
      const dialog = page.getByTestId('send-gift-dialog');
      await dialog.getByText('Sophie Thomas').waitFor();
      expect(await seriousAccessibilityFindings(page, '[data-testid="send-gift-dialog"]')).toEqual(
        [],
      );
      await saveScreenshot(page, `gift-dialog-${theme}`);
      await page.keyboard.press('Escape');

      await page.goto(`${demo.backend.url}/teamgift`);
      await page.getByTestId('teamgift-card').first().waitFor();
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `cagnottes-${theme}`);

      await page.goto(`${demo.backend.url}/teamgift?id=demo-cagnotte-naissance`);
      await page.getByRole('heading', { name: 'Naissance de la petite Inès' }).waitFor();
      await page.getByTestId('teamgift-contribution').first().waitFor();
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `cagnotte-detail-${theme}`);

      await page.goto(`${demo.backend.url}/dashboard?tab=teamgifts`);
      await page.getByText('Naissance de la petite Inès').first().waitFor();
      await saveScreenshot(page, `cagnottes-tab-${theme}`);
      await page.close();
    },
  );
});

// The mood wall against the real server in Chromium: a post with a mention reaching a second
// member live, a reaction, a comment and its "new comments" mark, the mentions filter and the
// deletion; then a table of hostile texts, none of which may run, load from outside or break the
// layout; accessibility and screenshots of the panel and /radezave in both themes.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { seriousAccessibilityFindings } from './support/accessibility';
import { DEMO_ORG_ID, demoAccounts, runAdmin, runServerCommand, useDemo } from './support/demo';
import { saveScreenshot } from './support/screenshots';
import { newPage, signIn } from './support/session';

const panel = (page: Page) => page.getByTestId('wall-panel');
const postWith = (page: Page, text: string) =>
  panel(page).getByTestId('wall-post').filter({ hasText: text });

async function mintToken(dataDir: string, uid: string, org: string): Promise<string> {
  const token = await runServerCommand([
    'admin',
    'mint-token',
    '--data-dir',
    dataDir,
    '--uid',
    uid,
    '--org',
    org,
    '--email',
    `${uid}@e2e.test`,
  ]);
  return token.trim();
}

async function api(url: string, token: string, name: string, body: unknown): Promise<unknown> {
  const answer = await fetch(`${url}/v1/${name}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
  const json = (await answer.json()) as { error?: { message: string } };
  if (json.error) throw new Error(`${name}: ${json.error.message}`);
  return json;
}

/** Writes through the composer of the wall panel and waits until the post shows. */
async function postFromPanel(page: Page, text: string) {
  const posts = panel(page).getByTestId('wall-post');
  const before = await posts.count();
  const box = panel(page).getByRole('textbox', { name: 'Ecrire sur le mur...' });
  await box.fill(text);
  await box.press('Control+Enter');
  await page.waitForFunction(
    (count) =>
      document.querySelectorAll('[data-testid="wall-panel"] [data-testid="wall-post"]').length >
      count,
    before,
  );
}

describe('mood wall', () => {
  const demo = useDemo();

  it('a post with a mention reaches a colleague live; reaction, comment, new-comment mark, mentions filter, deletion', async () => {
    const url = demo.backend.url;
    const lea = await newPage(demo.browser);
    await signIn(lea, url, demoAccounts.member);
    const julien = await newPage(demo.browser);
    await signIn(julien, url, demoAccounts.manager);
    await panel(julien).getByTestId('wall-post').first().waitFor();
    const badge = panel(julien).getByTestId('mention-badge');
    const unreadBefore = Number((await badge.count()) ? await badge.innerText() : 0);

    // A mention's card names the member after the pointer rests on the chip.
    await postWith(lea, 'mise en production').getByText('@Julien Bernard').hover();
    const card = lea.locator('[data-radix-popper-content-wrapper]');
    await card.getByText('Julien Bernard').waitFor();
    await saveScreenshot(lea, 'wall-mention-card');
    await lea.mouse.move(900, 600);
    await card.waitFor({ state: 'detached' });

    // Léa writes a mention through the suggestions.
    const box = panel(lea).getByRole('textbox', { name: 'Ecrire sur le mur...' });
    await box.fill('On déjeune ensemble @Julien B');
    await panel(lea).getByTestId('composer-suggestions').getByText('Julien Bernard').waitFor();
    await box.press('Enter');
    await expect(box.inputValue()).resolves.toBe('On déjeune ensemble @Julien_Bernard ');
    await box.pressSequentially('à midi ? 🍝');
    await box.press('Control+Enter');
    // As shown: the token's underscores read as spaces.
    const text = 'On déjeune ensemble @Julien Bernard à midi ? 🍝';
    await expect.poll(() => box.inputValue()).toBe('');

    // Julien's open panel shows it without a reload, the mention as a chip, and is told.
    const post = postWith(julien, 'On déjeune ensemble');
    await post.waitFor();
    await post.getByText('@Julien Bernard').waitFor();
    await badge.waitFor();
    await julien.waitForFunction(
      (before) =>
        Number(document.querySelector('[data-testid="mention-badge"]')?.textContent ?? 0) > before,
      unreadBefore,
    );

    // Julien reacts through the emoji picker; Léa sees the chip live.
    await post.getByRole('button', { name: 'Réagir' }).click();
    const picker = julien.getByTestId('emoji-picker');
    await picker.locator('input[type="search"]').fill('pizza');
    await picker.locator('button[aria-label="🍕"]').first().click();
    await postWith(lea, text).getByRole('button', { name: '🍕 1' }).waitFor();

    // Julien comments; Léa's post gets its "new comments" mark.
    await post.hover();
    await post.getByRole('button', { name: 'Commenter' }).click();
    const thread = panel(julien).getByTestId('thread-view');
    await thread.getByText('Aucun commentaire pour le moment').waitFor();
    await thread.getByRole('textbox', { name: 'Repondre...' }).fill('Avec plaisir !');
    await thread.getByRole('button', { name: 'Envoyer' }).click();
    await thread.getByTestId('wall-comment').getByText('Avec plaisir !').waitFor();
    await thread.getByText('1 commentaire').waitFor();
    const mark = postWith(lea, text).getByTestId('new-comments');
    await mark.getByText('+1 nouveau').waitFor();
    await saveScreenshot(lea, 'wall-new-comment-mark');
    // Opening the thread marks it seen.
    await postWith(lea, text).getByTestId('comment-summary').click();
    await panel(lea).getByTestId('thread-view').getByText('Avec plaisir !').waitFor();
    await panel(lea).getByRole('button', { name: 'Retour' }).click();
    await mark.waitFor({ state: 'detached' });

    // Julien's mentions filter keeps the items that mention him and marks his mentions read.
    await thread.getByRole('button', { name: 'Retour' }).click();
    await panel(julien).getByRole('button', { name: 'Mes mentions' }).click();
    await panel(julien)
      .getByTestId('mentions-bar')
      .getByText(/^@mentions \(\d+\)$/)
      .waitFor();
    await postWith(julien, text).waitFor();
    await expect(
      panel(julien).getByTestId('wall-post').filter({ hasText: 'croissants' }).count(),
    ).resolves.toBe(0);
    await badge.waitFor({ state: 'detached' });
    await panel(julien).getByRole('button', { name: 'Voir tout', exact: true }).click();
    await panel(julien).getByTestId('wall-post').filter({ hasText: 'croissants' }).waitFor();

    // Léa deletes her post; it leaves Julien's panel live.
    await postWith(lea, text).getByRole('button', { name: 'Options' }).click();
    await lea.getByRole('menuitem', { name: /Supprimer/ }).click();
    await postWith(julien, text).waitFor({ state: 'detached' });
  });

  it('hostile texts run nothing, load nothing from outside and keep the layout', async () => {
    const url = demo.backend.url;
    await runAdmin(demo.backend.dataDir, ['org', 'create', '--id', 'autre', '--name', 'Autre']);
    await runAdmin(
      demo.backend.dataDir,
      ['member', 'add', '--org', 'autre', '--uid', 'zoe-autre', '--email', 'zoe@autre.test'].concat(
        ['--first-name', 'Zoé', '--last-name', 'Autre', '--password-stdin'],
      ),
      'e2e-Autre-2026!\n',
    );
    const page = await newPage(demo.browser);
    const outside: string[] = [];
    const dialogs: string[] = [];
    page.on('request', (request) => {
      const host = new URL(request.url()).hostname;
      if (!['127.0.0.1', 'localhost'].includes(host) && !request.url().startsWith('data:')) {
        outside.push(request.url());
      }
    });
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await signIn(page, url, demoAccounts.member);
    await panel(page).getByTestId('wall-post').first().waitFor();

    const long = 'W'.repeat(140);
    const hostile: [string, string][] = [
      ['script tag', '<script>window.__pwned = "script"</script>'],
      ['html with a handler', '<img src=x onerror="window.__pwned=\'img\'"><b>gras</b>'],
      ['javascript: link', 'javascript:window.__pwned="js" et [clic](javascript:alert(1))'],
      ['data: link', 'data:text/html,<script>window.__pwned="data"</script>'],
      ['svg', '<svg onload="window.__pwned=\'svg\'"><circle r="40"/></svg>'],
      ['outside picture', 'regarde https://tracker.example/pixel.png?u=lea'],
      ['outside video', 'https://www.youtube.com/watch?v=dQw4w9WgXcQ'],
      ['forged token of another organisation', 'Salut @Zoé_Autre et @service_Autre'],
      ['zero-width and right-to-left', '\u202Egnp.exe\u202C \u200B\u200B\u200Dinvisible\u2067 rtl'],
      ['a word of 140 characters', long],
    ];
    for (const [, text] of hostile) await postFromPanel(page, text);

    // Nothing ran, nothing was asked of another host, no dialog opened.
    await expect(page.evaluate(() => (window as { __pwned?: string }).__pwned)).resolves.toBe(
      undefined,
    );
    expect(dialogs).toEqual([]);
    expect(outside).toEqual([]);
    await expect(
      panel(page)
        .locator(
          ['script', 'svg', 'iframe', 'img', 'b']
            .map((tag) => `[data-testid="rich-text"] ${tag}`)
            .join(','),
        )
        .count(),
    ).resolves.toBe(0);
    // Direction overrides are dropped: "gnp.exe" cannot read as "exe.png".
    const shownTexts = await panel(page)
      .getByTestId('rich-text')
      .evaluateAll((texts) => texts.map((t) => t.textContent ?? '').join('\n'));
    expect(shownTexts).toContain('gnp.exe');
    expect(/[\u202A-\u202E\u2066-\u2069]/.test(shownTexts)).toBe(false);
    // Links are http(s) only; the outside picture is a link card, not a picture.
    const hrefs = await panel(page)
      .locator('[data-testid="rich-text"] a[href]')
      .evaluateAll((links) => links.map((link) => link.getAttribute('href') ?? ''));
    expect(hrefs.every((href) => /^(https?:\/\/|\/game\?id=)/.test(href))).toBe(true);
    await postWith(page, 'tracker.example').getByTestId('link-card').waitFor();
    await expect(postWith(page, 'tracker.example').locator('img').count()).resolves.toBeLessThan(2);

    // The other organisation's member is told nothing, and the chip opens no card.
    const zoe = await mintToken(demo.backend.dataDir, 'zoe-autre', 'autre');
    const told = (await api(url, zoe, 'query', {
      query: { collection: 'orgs/autre/users/zoe-autre/notifications' },
    })) as { documents: unknown[] };
    expect(told.documents).toEqual([]);
    await postWith(page, 'Salut').getByText('@Zoé Autre').hover();
    await page.waitForTimeout(600);
    await expect(page.locator('[data-radix-popper-content-wrapper]').count()).resolves.toBe(0);

    // 10,000 reactions on one post: 250 members, 40 emoji each (the most one item may carry).
    const target = postWith(page, long);
    const postId = (await target.getAttribute('data-post-id'))!;
    const emoji = [
      ...'😀😃😄😁😆😅😂🤣😊😇🙂🙃😉😌😍🥰😘😗😙😚😋😛😝😜🤪🤨🧐🤓😎🥸🤩🥳😏😒😞😔😟😕🙁☹',
    ];
    expect(emoji.length).toBeGreaterThanOrEqual(40);
    const path = `orgs/${DEMO_ORG_ID}/wallPosts/${postId}`;
    const reactors = Array.from({ length: 250 }, (_, i) => `e2e-reactor-${i}`);
    const tokens: string[] = [];
    for (let i = 0; i < reactors.length; i += 25) {
      tokens.push(
        ...(await Promise.all(
          reactors.slice(i, i + 25).map((uid) => mintToken(demo.backend.dataDir, uid, DEMO_ORG_ID)),
        )),
      );
    }
    for (let i = 0; i < reactors.length; i += 10) {
      await Promise.all(
        reactors.slice(i, i + 10).map((uid, j) =>
          api(url, tokens[i + j]!, 'commit', {
            writes: emoji.slice(0, 40).map((e) => ({
              op: 'update',
              path,
              fields: [
                { path: ['reactions', e], value: { $arrayUnion: [uid] } },
                { path: ['reactionCounts', e], value: { $increment: 1 } },
              ],
            })),
          }),
        ),
      );
    }
    await target.getByRole('button', { name: `${emoji[0]} 250` }).waitFor({ timeout: 30_000 });
    // The chips fold after a few; the card keeps the panel's width.
    await target.getByRole('button', { name: '+24' }).waitFor();
    const fits = await panel(page).evaluate((aside) => {
      const feed = aside.querySelector('[data-testid="wall-feed"]')!;
      const cards = [...aside.querySelectorAll('[data-testid="wall-post"]')];
      const width = aside.getBoundingClientRect().width;
      return (
        feed.scrollWidth <= feed.clientWidth + 1 &&
        cards.every((card) => card.getBoundingClientRect().width <= width) &&
        document.documentElement.scrollWidth <= window.innerWidth
      );
    });
    expect(fits).toBe(true);
    const box = await target.boundingBox();
    expect(box!.height).toBeLessThan(600);
    await saveScreenshot(page, 'wall-hostile');
  }, 360_000);

  it.each(['dark', 'light'] as const)(
    'the panel and /radezave in the %s theme: no serious accessibility finding',
    async (theme) => {
      const url = demo.backend.url;
      const page = await newPage(demo.browser, { theme });
      await signIn(page, url, demoAccounts.member);
      await panel(page).getByTestId('wall-post').first().waitFor();
      await panel(page).getByText('croissants', { exact: false }).waitFor();
      expect(await seriousAccessibilityFindings(page, '[data-testid="wall-panel"]')).toEqual([]);
      await saveScreenshot(page, `wall-panel-${theme}`);

      // The page is reached from the panel's header.
      await panel(page).getByRole('link', { name: 'Ouvrir le Radezave' }).click();
      await page.waitForURL((address) => address.pathname === '/radezave');
      await page.getByRole('heading', { name: 'Radezave' }).waitFor();
      await page.getByTestId('radezave-page').getByTestId('wall-post').first().waitFor();
      expect(await seriousAccessibilityFindings(page)).toEqual([]);
      await saveScreenshot(page, `radezave-${theme}`);
      // The backend's cards and a member's picture, further down.
      const cards = page.getByTestId('radezave-page');
      await cards.getByText('Fin de saison !').scrollIntoViewIfNeeded();
      await cards.getByText('Gagnant du mois').waitFor();
      await cards.getByRole('button', { name: "Agrandir l'image" }).first().waitFor();
      await saveScreenshot(page, `radezave-cards-${theme}`);
    },
    // Two accessibility scans of long pages: close to a minute when the machine is busy.
    180_000,
  );
});

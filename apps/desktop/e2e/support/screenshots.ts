// Screenshots for looking at the pages by eye; kept outside the repository.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';

export const screenshotDir = process.env.QUORVEL_SHOTS_DIR ?? '/tmp/quorvel-shots';

export async function saveScreenshot(page: Page, name: string): Promise<void> {
  mkdirSync(screenshotDir, { recursive: true });
  // Let fonts load and the running transitions end so the picture shows the resting page
  // (endless animations, such as a spinner, are left running).
  await page.evaluate(() => document.fonts.ready);
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every(
        (animation) =>
          animation.playState !== 'running' ||
          animation.effect?.getComputedTiming().endTime === Infinity,
      ),
  );
  await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

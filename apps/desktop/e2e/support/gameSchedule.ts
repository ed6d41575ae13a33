// Filling the game scheduling form of the actions page.
import type { Locator } from 'playwright-core';

/** Two digits, as the form's date and time fields take them. */
export const pad = (n: number) => String(n).padStart(2, '0');

/** Types a local date and time into the scheduling form's two fields. */
export async function fillMoment(form: Locator, at: Date): Promise<void> {
  await form
    .getByLabel('Date', { exact: true })
    .fill(`${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`);
  await form
    .getByLabel('Heure', { exact: true })
    .fill(`${pad(at.getHours())}:${pad(at.getMinutes())}`);
}

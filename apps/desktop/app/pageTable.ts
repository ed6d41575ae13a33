// Every page of every area, and the addresses the static export writes a file for.
import type { PageRoute } from '../client/core';
import { AREAS } from './areas';

/** The manager area's own address; it leads to the manager's home page. */
export const MANAGER_ROOT = '/manager';

export const PAGES: readonly PageRoute[] = AREAS.flatMap((area) => area.routes ?? []);

/** One file each in the export (`/` is the entry page itself). */
export const PAGE_ADDRESSES: readonly string[] = [
  ...PAGES.map((page) => page.address),
  MANAGER_ROOT,
];

/** What is wrong with a set of pages: addresses given twice, or a layout the address does not fit. */
export function pageProblems(pages: readonly PageRoute[]): string[] {
  const problems: string[] = [];
  const seen = new Set<string>();
  for (const { address, layout } of pages) {
    if (address === MANAGER_ROOT) {
      problems.push(`${address}: the manager area's own address`);
      continue;
    }
    if (!/^\/([a-z0-9-]+(\/[a-z0-9-]+)*)?$/.test(address))
      problems.push(`${address}: not an address`);
    if (seen.has(address)) problems.push(`${address}: given twice`);
    seen.add(address);
    const underManager = address.startsWith(`${MANAGER_ROOT}/`);
    if (underManager !== (layout === 'manager')) {
      problems.push(`${address}: only manager pages live under ${MANAGER_ROOT}/`);
    }
  }
  return problems;
}

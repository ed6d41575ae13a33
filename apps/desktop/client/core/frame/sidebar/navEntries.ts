import type { NavEntry } from '../../areas/featureArea';

/** The entries of the employee or the manager sidebar; administrators also see theirs. */
export function visibleEntries(
  entries: readonly NavEntry[],
  managerMode: boolean,
  role: string | undefined,
): NavEntry[] {
  const sidebar = managerMode ? 'manager' : 'employee';
  return entries.filter(
    (entry) => entry.sidebar === sidebar && (!entry.adminOnly || role === 'admin'),
  );
}

/**
 * Whether an entry is the current page. An entry with a `tab` parameter matches its path and tab
 * (no tab means "mood"); any other entry matches its address and every address below it.
 */
export function isEntryActive(entryAddress: string, pathname: string, search: string): boolean {
  const [entryPath = '', entryQuery = ''] = entryAddress.split('?');
  const entryTab = new URLSearchParams(entryQuery).get('tab');
  if (entryTab !== null) {
    const currentTab = new URLSearchParams(search).get('tab') ?? 'mood';
    return pathname === entryPath && currentTab === entryTab;
  }
  return pathname === entryAddress || pathname.startsWith(`${entryAddress}/`);
}

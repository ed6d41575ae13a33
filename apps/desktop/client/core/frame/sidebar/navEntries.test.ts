import { describe, expect, it } from 'vitest';

import { TEST_NAVIGATION } from '../../testing/navigation';
import { isEntryActive, visibleEntries } from './navEntries';

const activeLabels = (pathname: string, search = '') =>
  TEST_NAVIGATION.filter((e) => isEntryActive(e.address, pathname, search)).map((e) => e.label);

describe('active entry', () => {
  it.each([
    ['/dashboard', '', ['Mood']],
    ['/dashboard', '?tab=mood', ['Mood']],
    ['/dashboard', '?tab=games', ['Jeux']],
    ['/dashboard', '?tab=concours&x=1', ['Challenges']],
    ['/dashboard', '?tab=unknown', []],
    ['/dashboard/extra', '?tab=games', []],
    ['/wallet', '', []],
    ['/manager/live', '', ['Live']],
    ['/manager/live/week', '', ['Live']],
    ['/manager/livex', '', []],
    ['/manager/team-details', '', []],
    ['/manager/rapports', '', ['Rapports']],
  ])('at %s%s → %j', (pathname, search, expected) => {
    expect(activeLabels(pathname, search)).toEqual(expected);
  });
});

describe('visible entries', () => {
  it.each([
    [true, 'admin', ['Live', 'Rapports']],
    [true, 'manager', ['Live']],
    [false, 'admin', ['Mood', 'Jeux', 'Pronos', 'Challenges']],
  ])('manager mode %s, role %s', (managerMode, role, labels) => {
    expect(visibleEntries(TEST_NAVIGATION, managerMode, role).map((e) => e.label)).toEqual(labels);
  });
});

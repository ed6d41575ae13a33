import { describe, expect, it } from 'vitest';

import { EMPLOYEE_ENTRIES, isEntryActive, MANAGER_ENTRIES, visibleEntries } from './navEntries';

const activeLabel = (entries: typeof EMPLOYEE_ENTRIES, pathname: string, search = '') =>
  entries.filter((e) => isEntryActive(e.address, pathname, search)).map((e) => e.label);

describe('active entry', () => {
  it.each([
    ['/dashboard', '', ['Mood']],
    ['/dashboard', '?tab=mood', ['Mood']],
    ['/dashboard', '?tab=games', ['Jeux']],
    ['/dashboard', '?tab=concours&x=1', ['Challenges']],
    ['/dashboard', '?tab=unknown', []],
    ['/dashboard/extra', '?tab=games', []],
    ['/wallet', '', []],
  ])('employee list at %s%s → %j', (pathname, search, expected) => {
    expect(activeLabel(EMPLOYEE_ENTRIES, pathname, search)).toEqual(expected);
  });

  it.each([
    ['/manager/live', ['Live']],
    ['/manager/live/week', ['Live']],
    ['/manager/livex', []],
    ['/manager/team-details', []],
    ['/manager/rapports', ['Rapports']],
  ])('manager list at %s → %j', (pathname, expected) => {
    expect(activeLabel(MANAGER_ENTRIES, pathname)).toEqual(expected);
  });
});

describe('visible entries', () => {
  it.each([
    [true, 'admin', ['Live', 'Tendances', 'Insights', 'Actions', 'Rapports']],
    [true, 'manager', ['Live', 'Tendances', 'Insights', 'Actions']],
    [false, 'admin', ['Mood', 'Events', 'Jeux', 'Pronos', 'Challenges', 'Défis']],
  ])('manager mode %s, role %s', (managerMode, role, labels) => {
    expect(visibleEntries(managerMode, role).map((e) => e.label)).toEqual(labels);
  });
});

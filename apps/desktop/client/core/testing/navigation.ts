// Sidebar entries for frame tests: employee tabs (two with introductions) and manager pages (one
// for administrators only).
import { Activity } from 'lucide-react';

import type { NavEntry } from '../areas/featureArea';

const entry = (
  label: string,
  address: string,
  sidebar: NavEntry['sidebar'],
  extra: Partial<NavEntry> = {},
): NavEntry => ({ label, address, sidebar, icon: Activity, ...extra });

export const TEST_NAVIGATION: readonly NavEntry[] = [
  entry('Mood', '/dashboard?tab=mood', 'employee'),
  entry('Jeux', '/dashboard?tab=games', 'employee'),
  entry('Pronos', '/dashboard?tab=pronos', 'employee', { introductionKey: 'pronos_intro' }),
  entry('Challenges', '/dashboard?tab=concours', 'employee', { introductionKey: 'concours_intro' }),
  entry('Live', '/manager/live', 'manager'),
  entry('Rapports', '/manager/rapports', 'manager', { adminOnly: true }),
];

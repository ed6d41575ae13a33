import {
  Activity,
  CalendarHeart,
  FileText,
  Gamepad2,
  LayoutGrid,
  Lightbulb,
  Sparkles,
  Swords,
  TrendingUp,
  Trophy,
  Zap,
  type LucideIcon,
} from 'lucide-react';

export interface NavEntry {
  label: string;
  address: string;
  icon: LucideIcon;
  /** Key in the profile's `featuresSeen` of the introduction this entry announces. */
  introductionKey?: string;
  adminOnly?: boolean;
}

export const EMPLOYEE_ENTRIES: readonly NavEntry[] = [
  { label: 'Mood', address: '/dashboard?tab=mood', icon: LayoutGrid },
  { label: 'Events', address: '/dashboard?tab=events', icon: CalendarHeart },
  { label: 'Jeux', address: '/dashboard?tab=games', icon: Gamepad2 },
  {
    label: 'Pronos',
    address: '/dashboard?tab=pronos',
    icon: Trophy,
    introductionKey: 'pronos_intro',
  },
  {
    label: 'Challenges',
    address: '/dashboard?tab=concours',
    icon: Sparkles,
    introductionKey: 'concours_intro',
  },
  { label: 'Défis', address: '/dashboard?tab=challenges', icon: Swords },
];

export const MANAGER_ENTRIES: readonly NavEntry[] = [
  { label: 'Live', address: '/manager/live', icon: Activity },
  { label: 'Tendances', address: '/manager/tendances', icon: TrendingUp },
  { label: 'Insights', address: '/manager/insights', icon: Lightbulb },
  { label: 'Actions', address: '/manager/actions', icon: Zap },
  { label: 'Rapports', address: '/manager/rapports', icon: FileText, adminOnly: true },
];

export function visibleEntries(managerMode: boolean, role: string | undefined): NavEntry[] {
  if (!managerMode) return [...EMPLOYEE_ENTRIES];
  return MANAGER_ENTRIES.filter((entry) => !entry.adminOnly || role === 'admin');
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

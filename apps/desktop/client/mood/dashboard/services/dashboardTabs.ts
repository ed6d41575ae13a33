// The dashboard's tabs, in the order of the tab bar, and how the shown one is chosen.
import {
  CalendarDays,
  Flame,
  Gamepad2,
  Gift,
  Sparkles,
  Swords,
  Trophy,
  type LucideIcon,
} from 'lucide-react';

import type { DashboardTabKey } from '../../../core';

export interface DashboardTab {
  key: DashboardTabKey;
  /** Without a label the tab has no button (reached through links only). */
  label?: string;
  icon?: LucideIcon;
  /** Key in `featuresSeen` of the introduction the button announces with a dot. */
  introductionKey?: string;
  /** What the tab says while its feature has nothing to show. */
  empty: { title: string; text: string };
}

export const DASHBOARD_TABS: readonly DashboardTab[] = [
  {
    key: 'mood',
    label: 'Mood',
    icon: Flame,
    empty: { title: 'Mood', text: 'Ton humeur de la semaine.' },
  },
  {
    key: 'events',
    label: 'Événements',
    icon: CalendarDays,
    empty: {
      title: 'Aucun événement à venir',
      text: "Les événements de l'équipe apparaîtront ici.",
    },
  },
  {
    key: 'games',
    label: 'Jeux',
    icon: Gamepad2,
    empty: {
      title: 'Aucun jeu programmé',
      text: 'Les blind tests et quiz de ton équipe apparaîtront ici.',
    },
  },
  {
    key: 'pronos',
    label: 'Pronos',
    icon: Trophy,
    introductionKey: 'pronos_intro',
    empty: {
      title: 'Aucune ligue de pronostics',
      text: 'Les ligues de pronostics de ton organisation apparaîtront ici.',
    },
  },
  {
    key: 'concours',
    label: 'Challenges',
    icon: Sparkles,
    introductionKey: 'concours_intro',
    empty: { title: 'Aucun challenge en cours', text: 'Les challenges créatifs apparaîtront ici.' },
  },
  {
    key: 'challenges',
    label: 'Défis',
    icon: Swords,
    empty: { title: 'Aucun défi', text: 'Les défis entre collègues apparaîtront ici.' },
  },
  {
    key: 'teamgifts',
    icon: Gift,
    empty: { title: 'Aucune cagnotte', text: "Les cagnottes d'équipe apparaîtront ici." },
  },
];

const KEYS = new Set<string>(DASHBOARD_TABS.map((tab) => tab.key));

export const isDashboardTabKey = (value: string | null | undefined): value is DashboardTabKey =>
  value != null && KEYS.has(value);

export const tabOf = (key: DashboardTabKey) => DASHBOARD_TABS.find((tab) => tab.key === key)!;

/** The tab shown on load: the `tab` parameter when it is a key, otherwise "mood". */
export const initialTab = (param: string | null): DashboardTabKey =>
  isDashboardTabKey(param) ? param : 'mood';

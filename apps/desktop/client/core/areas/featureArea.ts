// What a feature area hands to the app: its pages, its navigation entries and what it puts in the
// frame and around the app. The app assembles every area's parts (app/areas.ts).
import type { LucideIcon } from 'lucide-react';
import type { ComponentType, ReactNode } from 'react';

import type { AgendaSource } from '../frame/agenda/agendaItems';
import type { PulseChipData } from '../frame/topbar/pulseChip';

/**
 * Where a page sits: alone (sign-in, public pages), in the member frame, or in the frame's manager
 * area (addresses under /manager/, for administrators and managers only).
 */
export type PageLayout = 'standalone' | 'member' | 'manager';

export interface PageRoute {
  /** The address; the static export writes it as a file of its own (`/game/play` → game/play.html). */
  address: string;
  /** The page's French name. */
  title: string;
  layout: PageLayout;
  /** Loads the page's screen when it is first opened; without it the page says it is not ready yet. */
  load?: () => Promise<ComponentType>;
}

export interface NavEntry {
  label: string;
  address: string;
  icon: LucideIcon;
  /** The sidebar that lists it: the employee's or the manager's. */
  sidebar: 'employee' | 'manager';
  /** Key in the profile's `featuresSeen` of the introduction this entry announces. */
  introductionKey?: string;
  adminOnly?: boolean;
}

/** The tabs of the member's dashboard (`/dashboard?tab=…`). */
export type DashboardTabKey =
  'mood' | 'events' | 'games' | 'pronos' | 'concours' | 'challenges' | 'teamgifts';

/** What an area puts in the member frame. A place no area fills stays empty. */
export interface FrameParts {
  /** The employee frame's left panel. */
  WallPanel?: ComponentType;
  /** The panel that slides in from the right. */
  RankingPanel?: ComponentType;
  /** The list under the top bar's bell. */
  NotificationList?: ComponentType<{ onClose: () => void }>;
  /** The top bar's "Offrir" dialog. */
  SendGiftDialog?: ComponentType<{ open: boolean; onOpenChange: (open: boolean) => void }>;
  /** The member's pulse for the top bar chip, or null. */
  usePulse?: () => PulseChipData | null;
  /** Coins gained or spent this week, for the wallet chip, or null. */
  useWeeklyCoinChange?: () => number | null;
  useUnreadNotificationsCount?: () => number;
  /** Above the page, in both frames. */
  banners?: readonly ComponentType[];
  /** After the page in the employee frame's main column. */
  pageFooters?: readonly ComponentType[];
  /** Over the whole employee frame. */
  overlays?: readonly ComponentType[];
  /** Items of the weekly agenda. */
  agendaSources?: readonly AgendaSource[];
  /** The content of the dashboard tabs the area owns; a tab nobody fills shows its empty state. */
  dashboardTabs?: Partial<Record<DashboardTabKey, ComponentType>>;
  /** Around every page of the manager area (its panels and the state they share). */
  ManagerLayout?: ComponentType<{ children: ReactNode }>;
}

/** What an area puts around the whole app, signed in or not. */
export interface RootParts {
  /** Wraps the app (it may show something else instead). */
  wrappers?: readonly ComponentType<{ children: ReactNode }>[];
  /** Rendered beside the pages. */
  overlays?: readonly ComponentType[];
}

export interface FeatureArea {
  name: string;
  routes?: readonly PageRoute[];
  navigation?: readonly NavEntry[];
  frame?: FrameParts;
  root?: RootParts;
}

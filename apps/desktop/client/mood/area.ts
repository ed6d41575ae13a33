// Mood and expression: its pages, its tab of the sidebar and the wall panel.
import { LayoutGrid } from 'lucide-react';

import type { FeatureArea } from '../core';
import { NotificationList } from './notifications/components/NotificationList';
import { useBellCount } from './notifications/hooks/useUnreadNotificationsCount';
import { usePulseChip } from './pulse/hooks/useMyPulse';
import { WallPanel } from './wall/components/WallPanel';

export const moodArea: FeatureArea = {
  name: 'mood',
  routes: [
    {
      address: '/dashboard',
      title: 'Accueil',
      layout: 'member',
      load: () => import('./dashboard/components/DashboardPage').then((m) => m.DashboardPage),
    },
    {
      address: '/checkin',
      title: 'Check-in hebdomadaire',
      layout: 'member',
      load: () => import('./checkin/components/CheckinPage').then((m) => m.CheckinPage),
    },
    {
      address: '/history',
      title: 'Historique des check-ins',
      layout: 'member',
      load: () => import('./history/components/HistoryPage').then((m) => m.HistoryPage),
    },
    {
      address: '/pulse',
      title: 'Mon pulse',
      layout: 'member',
      load: () => import('./pulse/components/PulsePage').then((m) => m.PulsePage),
    },
    {
      address: '/radezave',
      title: 'Radezave',
      layout: 'member',
      load: () => import('./wall/components/RadezavePage').then((m) => m.RadezavePage),
    },
    {
      address: '/notifications',
      title: 'Notifications',
      layout: 'member',
      load: () =>
        import('./notifications/components/NotificationsPage').then((m) => m.NotificationsPage),
    },
  ],
  navigation: [
    { label: 'Mood', address: '/dashboard?tab=mood', icon: LayoutGrid, sidebar: 'employee' },
  ],
  frame: {
    WallPanel,
    NotificationList,
    useUnreadNotificationsCount: useBellCount,
    usePulse: usePulseChip,
  },
};

// The manager area: statistics, trends, insights, actions, reports and their public page.
import { Activity, FileText, Lightbulb, TrendingUp, Zap } from 'lucide-react';

import type { FeatureArea } from '../core';
import { ManagerLayout } from './stats/layout/ManagerLayout';

export const managerArea: FeatureArea = {
  name: 'manager',
  routes: [
    {
      address: '/manager/live',
      title: 'Live Hebdo',
      layout: 'manager',
      load: () => import('./stats/live/LivePage').then((m) => m.LivePage),
    },
    {
      address: '/manager/team-details',
      title: "Détails de l'équipe",
      layout: 'manager',
      load: () => import('./stats/teams/TeamDetailsPage').then((m) => m.TeamDetailsPage),
    },
    {
      address: '/manager/tendances',
      title: 'Tendances',
      layout: 'manager',
      load: () => import('./trends/components/TrendsPage').then((m) => m.TrendsPage),
    },
    {
      address: '/manager/insights',
      title: 'Insights',
      layout: 'manager',
      load: () => import('./insights/components/InsightsPage').then((m) => m.InsightsPage),
    },
    {
      address: '/manager/actions',
      title: 'Actions',
      layout: 'manager',
      load: () => import('./actions/components/ActionsPage').then((m) => m.ActionsPage),
    },
    {
      address: '/manager/rapports',
      title: 'Rapports',
      layout: 'manager',
      load: () => import('./reports/components/ReportsPage').then((m) => m.ReportsPage),
    },
    {
      address: '/manager/ai',
      title: 'Analyse IA',
      layout: 'manager',
      load: () => import('./ai/components/AiAnalysisPage').then((m) => m.AiAnalysisPage),
    },
    {
      address: '/report',
      title: 'Rapport',
      layout: 'standalone',
      load: () => import('./reports/components/PublicReportPage').then((m) => m.PublicReportPage),
    },
  ],
  frame: { ManagerLayout },
  navigation: [
    { label: 'Live', address: '/manager/live', icon: Activity, sidebar: 'manager' },
    { label: 'Tendances', address: '/manager/tendances', icon: TrendingUp, sidebar: 'manager' },
    { label: 'Insights', address: '/manager/insights', icon: Lightbulb, sidebar: 'manager' },
    { label: 'Actions', address: '/manager/actions', icon: Zap, sidebar: 'manager' },
    {
      label: 'Rapports',
      address: '/manager/rapports',
      icon: FileText,
      sidebar: 'manager',
      adminOnly: true,
    },
  ],
};

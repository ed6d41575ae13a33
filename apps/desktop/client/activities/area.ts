// Events, challenges, games, predictions and contests: their pages, their sidebar tabs and their
// items of the weekly agenda.
import { CalendarHeart, Gamepad2, Sparkles, Swords, Trophy } from 'lucide-react';

import type { FeatureArea } from '../core';
import { useActivityAgendaItems } from './agenda/hooks/useActivityAgendaItems';
import { GamesTab } from './games/components/GamesTab';

export const activitiesArea: FeatureArea = {
  name: 'activities',
  routes: [
    { address: '/event', title: 'Événement', layout: 'member' },
    { address: '/create-event', title: 'Nouvel événement', layout: 'member' },
    { address: '/create-challenge', title: 'Nouveau défi', layout: 'member' },
    {
      address: '/game',
      title: 'Jeu',
      layout: 'member',
      load: () => import('./games/components/GamePage').then((m) => m.GamePage),
    },
    {
      address: '/game/play',
      title: 'Partie en cours',
      layout: 'member',
      load: () => import('./games/components/GamePlayPage').then((m) => m.GamePlayPage),
    },
    { address: '/pronos/competition', title: 'Pronostics', layout: 'member' },
    { address: '/concours/detail', title: 'Challenge', layout: 'member' },
    { address: '/concours/vote', title: 'Votes du challenge', layout: 'member' },
  ],
  navigation: [
    { label: 'Events', address: '/dashboard?tab=events', icon: CalendarHeart, sidebar: 'employee' },
    { label: 'Jeux', address: '/dashboard?tab=games', icon: Gamepad2, sidebar: 'employee' },
    {
      label: 'Pronos',
      address: '/dashboard?tab=pronos',
      icon: Trophy,
      sidebar: 'employee',
      introductionKey: 'pronos_intro',
    },
    {
      label: 'Challenges',
      address: '/dashboard?tab=concours',
      icon: Sparkles,
      sidebar: 'employee',
      introductionKey: 'concours_intro',
    },
    { label: 'Défis', address: '/dashboard?tab=challenges', icon: Swords, sidebar: 'employee' },
  ],
  frame: { agendaSources: [useActivityAgendaItems], dashboardTabs: { games: GamesTab } },
};

// The coin: wallet, celebrations, peer gifts, team gifts and leaderboards.
import type { FeatureArea } from '../core';
import { LeaderboardPanel } from './leaderboards/components/LeaderboardPanel';
import { useWeeklyCoinChange } from './wallet/hooks/useWallet';
import { CelebrationOverlay } from './wallet/components/CelebrationOverlay';
import { SendGiftDialog } from './gifts/components/SendGiftDialog';
import { TeamGiftsTab } from './teamgifts/components/TeamGiftsTab';

export const rewardsArea: FeatureArea = {
  name: 'rewards',
  routes: [
    {
      address: '/wallet',
      title: 'Portefeuille',
      layout: 'member',
      load: () => import('./wallet/components/WalletPage').then((m) => m.WalletPage),
    },
    {
      address: '/teamgift',
      title: 'Cagnottes',
      layout: 'member',
      load: () => import('./teamgifts/components/TeamGiftsPage').then((m) => m.TeamGiftsPage),
    },
    {
      address: '/create-teamgift',
      title: 'Nouvelle cagnotte',
      layout: 'member',
      load: () =>
        import('./teamgifts/components/CreateTeamGiftPage').then((m) => m.CreateTeamGiftPage),
    },
  ],
  frame: {
    RankingPanel: LeaderboardPanel,
    useWeeklyCoinChange,
    overlays: [CelebrationOverlay],
    SendGiftDialog,
    dashboardTabs: { teamgifts: TeamGiftsTab },
  },
};

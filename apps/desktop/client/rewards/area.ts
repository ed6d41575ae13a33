// The coin: wallet, celebrations, team gifts and leaderboards.
import type { FeatureArea } from '../core';
import { LeaderboardPanel } from './leaderboards/components/LeaderboardPanel';
import { useWeeklyCoinChange } from './wallet/hooks/useWallet';
import { CelebrationOverlay } from './wallet/components/CelebrationOverlay';

export const rewardsArea: FeatureArea = {
  name: 'rewards',
  routes: [
    {
      address: '/wallet',
      title: 'Portefeuille',
      layout: 'member',
      load: () => import('./wallet/components/WalletPage').then((m) => m.WalletPage),
    },
    { address: '/teamgift', title: 'Cagnottes', layout: 'member' },
    { address: '/create-teamgift', title: 'Nouvelle cagnotte', layout: 'member' },
  ],
  frame: {
    RankingPanel: LeaderboardPanel,
    useWeeklyCoinChange,
    overlays: [CelebrationOverlay],
  },
};

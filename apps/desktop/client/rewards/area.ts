// The coin: wallet, team gifts and leaderboards.
import type { FeatureArea } from '../core';
import { RankingPanelNotice } from './leaderboards/components/RankingPanelNotice';

export const rewardsArea: FeatureArea = {
  name: 'rewards',
  routes: [
    { address: '/wallet', title: 'Mon portefeuille', layout: 'member' },
    { address: '/teamgift', title: 'Cagnottes', layout: 'member' },
    { address: '/create-teamgift', title: 'Nouvelle cagnotte', layout: 'member' },
  ],
  frame: { RankingPanel: RankingPanelNotice },
};

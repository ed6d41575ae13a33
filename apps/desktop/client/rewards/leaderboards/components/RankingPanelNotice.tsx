import { PanelNotice } from '../../../core';

/** The ranking panel until the leaderboards are built. */
export function RankingPanelNotice() {
  return <PanelNotice title="Classements" text="Les classements ne sont pas encore disponibles." />;
}

import { PanelNotice } from '../../../core';

/** The wall panel until the mood wall is built. */
export function WallPanelNotice() {
  return <PanelNotice title="Mur d'humeur" text="Le mur d'humeur n'est pas encore disponible." />;
}

// The desktop platform: the page that opens a link in the desktop program. Its banners, deep links
// and phone redirect join the app's root parts when they are built.
import type { FeatureArea } from '../core';

export const platformArea: FeatureArea = {
  name: 'platform',
  routes: [{ address: '/open', title: "Ouvrir dans l'application", layout: 'standalone' }],
};

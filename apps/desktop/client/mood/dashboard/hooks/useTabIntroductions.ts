import { useCallback, useState } from 'react';

import { markFeatureSeen, useRequiredAuth } from '../../../core';

/**
 * Introduction dots of the tab bar: shown while `featuresSeen` lacks the key and the button was not
 * clicked since the page loaded. A click hides the dot at once, whatever happens to the save.
 */
export function useTabIntroductions() {
  const { user, orgId, uid } = useRequiredAuth();
  const [clicked, setClicked] = useState<ReadonlySet<string>>(() => new Set());
  const featuresSeen = user.featuresSeen;

  const showsDot = useCallback(
    (key: string | undefined) =>
      key !== undefined && featuresSeen?.[key] !== true && !clicked.has(key),
    [featuresSeen, clicked],
  );

  const markClicked = useCallback(
    (key: string) => {
      setClicked((previous) => new Set(previous).add(key));
      markFeatureSeen(orgId, uid, key).catch((error: unknown) => {
        console.error('[Dashboard] markFeatureSeen failed:', error);
      });
    },
    [orgId, uid],
  );

  return { showsDot, markClicked };
}

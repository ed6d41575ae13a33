import { useCallback, useState } from 'react';

import type { OrgId, UserId } from '../../backend/ids';
import { markFeatureSeen } from '../../people/services/profiles';

/**
 * Introduction dots: shown while the profile's `featuresSeen` lacks the key and it was not clicked
 * since the page loaded. A click hides the dot at once, whatever happens to the save.
 */
export function useFeatureDots(
  featuresSeen: Record<string, boolean> | undefined,
  orgId: OrgId | null,
  uid: UserId | null,
) {
  const [clicked, setClicked] = useState<ReadonlySet<string>>(() => new Set());

  const showsDot = useCallback(
    (key: string | undefined) =>
      key !== undefined && featuresSeen?.[key] !== true && !clicked.has(key),
    [featuresSeen, clicked],
  );

  const markClicked = useCallback(
    (key: string | undefined) => {
      if (!key || !orgId || !uid) return;
      setClicked((previous) => new Set(previous).add(key));
      markFeatureSeen(orgId, uid, key).catch((error: unknown) => {
        console.error('[Sidebar] markFeatureSeen failed:', error);
      });
    },
    [orgId, uid],
  );

  return { showsDot, markClicked };
}

import { useCallback, useState, type Dispatch, type SetStateAction } from 'react';

import type { OrgId, UserId } from '../../backend/ids';
import { markFeatureSeen } from '../../people/services/profiles';

export type ClickedIntroductions = [
  ReadonlySet<string>,
  Dispatch<SetStateAction<ReadonlySet<string>>>,
];

/** The introduction keys clicked since the page loaded; held by the frame so a mode switch keeps them. */
export function useClickedIntroductions(): ClickedIntroductions {
  return useState<ReadonlySet<string>>(() => new Set());
}

/**
 * Introduction dots: shown while the profile's `featuresSeen` lacks the key and it was not clicked
 * since the page loaded. A click hides the dot at once, whatever happens to the save.
 */
export function useFeatureDots(
  featuresSeen: Record<string, boolean> | undefined,
  orgId: OrgId | null,
  uid: UserId | null,
  [clicked, setClicked]: ClickedIntroductions,
) {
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
    [orgId, uid, setClicked],
  );

  return { showsDot, markClicked };
}

import { useCallback, useEffect, useRef, useState } from 'react';

import { useAuth, type OrgId, type UserId } from '../../../core';
import { isAnnounced, unannounced, type PendingCelebration } from '../services/celebration';
import { fireConfetti, playCoinChime } from '../services/effects';
import { clearPendingCelebration, subscribeToWallet } from '../services/walletService';

/** Credits arriving within this time of the first snapshot wait for the next one. */
export const ARMING_DELAY_MS = 2000;
export const SHOWN_FOR_MS = 4000;
export const FADE_MS = 300;
export const FORGET_AFTER_MS = 400;

export interface ShownCelebration {
  credit: PendingCelebration & { amount: number };
  /** True while it fades out. */
  closing: boolean;
}

export interface CelebrationEffects {
  confetti: () => void;
  sound: () => void;
  clear: (orgId: OrgId, uid: UserId, shown: PendingCelebration) => Promise<boolean>;
}

const BROWSER_EFFECTS: CelebrationEffects = {
  confetti: () => void fireConfetti(),
  sound: playCoinChime,
  clear: clearPendingCelebration,
};

/**
 * Announces the wallet's pending credits one at a time: the first snapshot's credit at once,
 * later ones after two seconds of arming; a credit arriving while one is shown is announced once
 * that one is gone, and one merged into the record being shown is announced for what it added.
 */
export function useCelebration(effects: CelebrationEffects = BROWSER_EFFECTS) {
  const { orgId, uid } = useAuth();
  const [shown, setShown] = useState<ShownCelebration | null>(null);
  const closeRef = useRef<() => void>(() => undefined);

  useEffect(() => {
    if (!orgId || !uid) return undefined;
    let armed = false;
    let first = true;
    let showing = false;
    let latest: PendingCelebration | null | undefined = null;
    // The record last shown, until a snapshot without a credit: a cleared record still in the
    // latest snapshot, or one that had grown meanwhile, is not shown again.
    let shownRecord: PendingCelebration | null = null;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const later = (run: () => void, ms: number) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        run();
      }, ms);
      timers.add(timer);
    };

    const consider = () => {
      if (showing) return;
      const record = latest;
      const credit = unannounced(record, shownRecord);
      if (!record || !credit) return;
      showing = true;
      shownRecord = record;
      setShown({ credit, closing: false });
      effects.confetti();
      effects.sound();
      effects.clear(orgId, uid, record).catch(() => undefined);
      later(close, SHOWN_FOR_MS);
    };

    let closingStarted = false;
    const close = () => {
      if (!showing || closingStarted) return;
      closingStarted = true;
      setShown((current) => current && { ...current, closing: true });
      later(() => {
        setShown(null);
        showing = false;
        closingStarted = false;
        if (armed) consider();
      }, FORGET_AFTER_MS);
    };
    closeRef.current = close;

    const stop = subscribeToWallet(
      orgId,
      uid,
      (wallet) => {
        latest = wallet?.pendingCelebration;
        if (!isAnnounced(latest)) shownRecord = null;
        if (first) {
          first = false;
          later(() => {
            armed = true;
          }, ARMING_DELAY_MS);
          consider();
          return;
        }
        if (armed) consider();
      },
      (error) => console.error('[celebration] wallet subscription error:', error),
    );
    return () => {
      stop();
      for (const timer of timers) clearTimeout(timer);
      closeRef.current = () => undefined;
      setShown(null);
    };
  }, [orgId, uid, effects]);

  const close = useCallback(() => closeRef.current(), []);
  return { shown, close };
}

import { useLive, useRequiredAuth } from '../../../core';
import { weeklyChange } from '../services/coins';
import { subscribeToWallet, type Wallet } from '../services/walletService';

export interface WalletState {
  wallet: Wallet | null;
  /** Until the first snapshot of this member's wallet. */
  isLoading: boolean;
  error: Error | null;
}

/** The member's wallet document, live (null while it does not exist). */
export function useWallet(): WalletState {
  const { orgId, uid } = useRequiredAuth();
  const live = useLive<Wallet | null>(`${orgId}/${uid}`, (onData, onError) =>
    subscribeToWallet(orgId, uid, onData, onError),
  );
  return {
    wallet: live.data ?? null,
    // A failed subscription counts as answered without a document.
    isLoading: live.data === undefined && live.error === null,
    error: live.error,
  };
}

/** Coins gained or spent since Monday, for the top bar's chip; null until the wallet is read. */
export function useWeeklyCoinChange(): number | null {
  const { wallet, isLoading } = useWallet();
  return isLoading ? null : weeklyChange(wallet?.weekChange, new Date());
}

// The top bar's wallet chip: the balance and the week's change of coins.

const GROUPING = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });

export interface WalletChipText {
  balance: string;
  change: string;
  tone: 'up' | 'down' | 'flat';
}

/** A null change is not known yet (the wallet is still loading): no caption rather than a false 0. */
export function walletChipText(balance: number | undefined, change: number | null): WalletChipText {
  const n = change ?? 0;
  return {
    balance: `${GROUPING.format(balance ?? 0)} ɱ`,
    change:
      change === null
        ? ''
        : n > 0
          ? `↗ +${n} cette sem.`
          : n < 0
            ? `↘ ${n} cette sem.`
            : `${n} cette sem.`,
    tone: n > 0 ? 'up' : n < 0 ? 'down' : 'flat',
  };
}

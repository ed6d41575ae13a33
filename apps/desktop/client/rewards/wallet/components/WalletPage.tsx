import { TrendingDown, TrendingUp, Wallet as WalletIcon } from 'lucide-react';

import { useRequiredAuth } from '../../../core';
import { useLedgerHistory } from '../hooks/useLedgerHistory';
import { useWallet } from '../hooks/useWallet';
import { formatCoins, weeklyChange } from '../services/coins';
import { counterTiles } from '../services/counters';
import { TransactionRowView } from './TransactionRowView';

const card = 'rounded-2xl border border-border bg-card p-6 text-card-foreground';

function WeeklyBadge({ change }: { change: number }) {
  if (change > 0) {
    return (
      <span
        data-testid="weekly-change"
        className="inline-flex items-center gap-1 rounded-full bg-emerald-500/15 px-3 py-1 text-sm font-semibold text-emerald-700 dark:text-emerald-400"
      >
        <TrendingUp className="size-4" aria-hidden />+{change} ɱ cette semaine
      </span>
    );
  }
  if (change < 0) {
    return (
      <span
        data-testid="weekly-change"
        className="inline-flex items-center gap-1 rounded-full bg-red-500/15 px-3 py-1 text-sm font-semibold text-red-700 dark:text-red-400"
      >
        <TrendingDown className="size-4" aria-hidden />
        {change} ɱ cette semaine
      </span>
    );
  }
  return (
    <span
      data-testid="weekly-change"
      className="inline-flex rounded-full bg-muted px-3 py-1 text-sm font-semibold text-muted-foreground"
    >
      {change} ɱ cette semaine
    </span>
  );
}

/** The page `/wallet`: balance and weekly change, counters, and the whole coin history. */
export function WalletPage() {
  const { user } = useRequiredAuth();
  const { wallet, isLoading: walletLoading } = useWallet();
  const history = useLedgerHistory();
  const now = new Date();
  const tiles = counterTiles(history.rows);

  return (
    <div className="mx-auto w-full max-w-4xl space-y-6 px-4 py-8">
      <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
        <WalletIcon className="size-6 text-amber-500" aria-hidden />
        Portefeuille
      </h1>
      <section className={card} aria-label="Mon portefeuille" aria-busy={walletLoading}>
        <p className="text-sm font-medium text-muted-foreground">Mon portefeuille</p>
        {walletLoading ? (
          <div className="mt-3 space-y-3" data-testid="balance-placeholder">
            <div className="h-10 w-48 animate-pulse rounded-lg bg-muted" />
            <div className="h-7 w-40 animate-pulse rounded-full bg-muted" />
          </div>
        ) : (
          <div className="mt-2 space-y-3">
            <p className="text-4xl font-extrabold tabular-nums" data-testid="wallet-balance">
              {formatCoins(user.dovoVodir ?? 0)} ɱ
            </p>
            <WeeklyBadge change={weeklyChange(wallet?.weekChange, now)} />
          </div>
        )}
      </section>

      <section aria-label="Compteurs" className="grid grid-cols-3 gap-3 md:grid-cols-6">
        {tiles.map((tile) => (
          <div key={tile.label} className="rounded-xl border border-border bg-card p-3 text-center">
            {history.isLoading ? (
              <div className="mx-auto h-7 w-8 animate-pulse rounded bg-muted" />
            ) : (
              <p className="text-2xl font-bold tabular-nums text-card-foreground">{tile.count}</p>
            )}
            <p className="text-xs text-muted-foreground">{tile.label}</p>
          </div>
        ))}
      </section>

      <section className={card} aria-labelledby="history-title">
        <h2 id="history-title" className="text-lg font-semibold">
          Historique des transactions
        </h2>
        {history.error && (
          <p role="alert" className="mt-3 text-sm text-red-700 dark:text-red-400">
            Impossible de charger tout l'historique. Réessayez plus tard.
          </p>
        )}
        {history.isLoading ? (
          <ul className="mt-3 space-y-3" aria-busy="true" aria-label="Chargement de l'historique">
            {[0, 1, 2, 3, 4].map((placeholder) => (
              <li key={placeholder} className="h-12 animate-pulse rounded-lg bg-muted" />
            ))}
          </ul>
        ) : history.rows.length === 0 ? (
          <p className="py-10 text-center text-muted-foreground">
            Aucune transaction pour le moment
          </p>
        ) : (
          <>
            {/* Focusable, so that the keyboard scrolls it too. */}
            <ul
              tabIndex={0}
              aria-label="Transactions"
              className="mt-2 max-h-[480px] divide-y divide-border overflow-y-auto pr-1"
            >
              {history.rows.map((row) => (
                <TransactionRowView key={row.id} row={row} now={now} />
              ))}
            </ul>
            {history.hasMore && (
              <button
                type="button"
                onClick={history.loadMore}
                disabled={history.isLoadingMore}
                className="mt-3 w-full rounded-lg border border-border px-3 py-2 text-sm font-medium hover:bg-muted disabled:opacity-60"
              >
                {history.isLoadingMore ? 'Chargement…' : 'Voir plus'}
              </button>
            )}
          </>
        )}
      </section>
    </div>
  );
}

import { relativeDate, rowKind, rowSign, type TransactionRow } from '../services/ledgerRows';

/** One line of the history: icon in a green or red circle, title, amount and age. */
export function TransactionRowView({ row, now }: { row: TransactionRow; now: Date }) {
  const kind = rowKind(row.rowType);
  const sign = rowSign(row);
  const Icon = kind.icon;
  const credit = sign === '+';
  return (
    <li className="flex items-center gap-3 py-3" data-testid="ledger-row">
      <span
        className={`flex size-10 shrink-0 items-center justify-center rounded-full ${
          credit
            ? 'bg-emerald-500/15 text-emerald-700 dark:text-emerald-400'
            : 'bg-red-500/15 text-red-700 dark:text-red-400'
        }`}
      >
        <Icon className="size-5" aria-hidden />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium text-card-foreground">
          {row.label ?? kind.label}
        </span>
        <span className="block text-xs text-muted-foreground">{relativeDate(row.date, now)}</span>
      </span>
      <span
        className={`shrink-0 font-bold tabular-nums ${
          credit ? 'text-emerald-700 dark:text-emerald-400' : 'text-red-700 dark:text-red-400'
        }`}
      >
        {credit ? '+' : '-'}
        {row.amount} ɱ
      </span>
    </li>
  );
}

// How the wallet's history shows ledger entries: the row type of each reason key, its French
// label, its sign and its icon.
import {
  ArrowRightLeft,
  CalendarDays,
  CircleCheck,
  Coins,
  Gift,
  RotateCcw,
  Send,
  SlidersHorizontal,
  Sparkles,
  Swords,
  Trophy,
  type LucideIcon,
} from 'lucide-react';

export type LedgerType = 'earn' | 'spend' | 'transfer_in' | 'transfer_out';

/** A ledger entry as stored by the backend. */
export interface LedgerEntry {
  id: string;
  type?: string;
  source?: string;
  amount?: number;
  description?: string;
  createdAt?: Date | null;
}

export type Sign = '+' | '-';

interface RowKind {
  label: string;
  sign: Sign;
  icon: LucideIcon;
}

/** Row types by key; a reason key missing here is shown as `win`. */
export const ROW_KINDS: Readonly<Record<string, RowKind>> = {
  checkin: { label: 'Check-in', sign: '+', icon: CircleCheck },
  event_reward: { label: 'Evenement', sign: '+', icon: CalendarDays },
  blindtest_win: { label: 'BlindTest gagne', sign: '+', icon: Trophy },
  blindtest_entry: { label: 'BlindTest entree', sign: '-', icon: Sparkles },
  blindtest_refund: { label: 'BlindTest remboursement', sign: '+', icon: RotateCcw },
  quiz_win: { label: 'Quiz gagne', sign: '+', icon: Trophy },
  quiz_entry: { label: 'Quiz entree', sign: '-', icon: Sparkles },
  quiz_refund: { label: 'Quiz remboursement', sign: '+', icon: RotateCcw },
  activation: { label: 'Activation', sign: '+', icon: Sparkles },
  teamgift_contribute: { label: 'TeamGift contribution', sign: '-', icon: Send },
  teamgift_received: { label: 'TeamGift recu', sign: '+', icon: Gift },
  challenge_entry: { label: 'Challenge entree', sign: '-', icon: Swords },
  challenge_win: { label: 'Challenge gagne', sign: '+', icon: Swords },
  challenge_refund: { label: 'Challenge remboursement', sign: '+', icon: RotateCcw },
  pronostic_entry: { label: 'Pronostics inscription', sign: '-', icon: Trophy },
  pronostic_reward: { label: 'Pronostics recompense', sign: '+', icon: Trophy },
  pronostic_refund: { label: 'Pronostics remboursement', sign: '+', icon: RotateCcw },
  admin_adjustment: { label: 'Ajustement admin', sign: '+', icon: SlidersHorizontal },
  gift_received: { label: 'Gift recu', sign: '+', icon: Gift },
  gift_sent: { label: 'Gift envoye', sign: '-', icon: Send },
  win: { label: 'Gain', sign: '+', icon: Trophy },
};

/** The row type of a reason key (`teamgift_payout` is shown as `teamgift_received`). */
export function rowTypeOf(source: string | undefined): string {
  if (source === 'teamgift_payout') return 'teamgift_received';
  return source !== undefined && source in ROW_KINDS && !source.startsWith('gift_')
    ? source
    : 'win';
}

/** A row type in no table: its key as label, "+" and a coins icon. */
export function rowKind(rowType: string): RowKind {
  return ROW_KINDS[rowType] ?? { label: rowType, sign: '+', icon: Coins };
}

export interface TransactionRow {
  id: string;
  rowType: string;
  /** Never negative. */
  amount: number;
  date: Date;
  label?: string;
  signOverride?: Sign;
}

/** The history row of a ledger entry; none for peer gifts (listed from the gifts themselves). */
export function toTransactionRow(entry: LedgerEntry, now: Date): TransactionRow | null {
  if (entry.source === 'gift') return null;
  const rowType = rowTypeOf(entry.source);
  return {
    id: entry.id,
    rowType,
    amount: Math.abs(entry.amount ?? 0),
    date: entry.createdAt ?? now,
    ...(entry.description ? { label: entry.description } : {}),
    ...(rowType === 'admin_adjustment'
      ? { signOverride: entry.type === 'earn' ? ('+' as const) : ('-' as const) }
      : {}),
  };
}

export const rowSign = (row: TransactionRow): Sign => row.signOverride ?? rowKind(row.rowType).sign;

/** "Il y a 5min", "Il y a 3h", "12 janv." for older rows. */
export function relativeDate(date: Date, now: Date): string {
  const minutes = Math.floor((now.getTime() - date.getTime()) / 60_000);
  if (minutes < 1) return "A l'instant";
  if (minutes < 60) return `Il y a ${minutes}min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `Il y a ${hours}h`;
  return date.toLocaleDateString('fr-FR', { day: 'numeric', month: 'short' });
}

export const ARROW_ICON = ArrowRightLeft;

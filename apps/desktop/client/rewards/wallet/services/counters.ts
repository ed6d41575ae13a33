// The six tiles above the wallet's history, counted over the rows loaded.
import type { TransactionRow } from './ledgerRows';

export interface CounterTile {
  label: string;
  count: number;
}

const TILES: readonly { label: string; rowTypes: readonly string[] }[] = [
  { label: 'Veraz', rowTypes: ['checkin'] },
  { label: 'Recus', rowTypes: ['gift_received'] },
  { label: 'Envoyes', rowTypes: ['gift_sent'] },
  { label: 'Events', rowTypes: ['event_reward'] },
  { label: 'Jeux', rowTypes: ['blindtest_win', 'quiz_win'] },
  { label: 'Bonus', rowTypes: ['activation', 'win'] },
];

export function counterTiles(rows: readonly TransactionRow[]): CounterTile[] {
  return TILES.map(({ label, rowTypes }) => ({
    label,
    count: rows.filter((row) => rowTypes.includes(row.rowType)).length,
  }));
}

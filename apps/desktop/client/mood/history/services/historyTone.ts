// Colour of a score or answer in the history: green from 4, amber from 3, red below.

export type HistoryTone = 'green' | 'amber' | 'red';

export const HISTORY_TONE_COLOURS: Readonly<Record<HistoryTone, string>> = {
  green: '#10B981',
  amber: '#F59E0B',
  red: '#EF4444',
};

export function historyTone(value: number): HistoryTone {
  if (value >= 4) return 'green';
  if (value >= 3) return 'amber';
  return 'red';
}

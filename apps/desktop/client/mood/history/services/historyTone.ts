// Colour of a score or answer in the history: green from 4, amber from 3, red below.

export type HistoryTone = 'green' | 'amber' | 'red';

export const HISTORY_TONE_COLOURS: Readonly<Record<HistoryTone, string>> = {
  green: '#10B981',
  amber: '#F59E0B',
  red: '#EF4444',
};

/** The same tones, dark enough for text on the light theme's tinted cards (AA). */
export const HISTORY_TONE_TEXT_LIGHT: Readonly<Record<HistoryTone, string>> = {
  green: '#047857',
  amber: '#92400E',
  red: '#B91C1C',
};

export function historyTone(value: number): HistoryTone {
  if (value >= 4) return 'green';
  if (value >= 3) return 'amber';
  return 'red';
}

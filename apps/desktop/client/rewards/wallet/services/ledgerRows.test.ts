import { describe, expect, it } from 'vitest';

import { relativeDate, rowKind, rowSign, toTransactionRow, type LedgerEntry } from './ledgerRows';

const now = new Date('2025-02-19T12:00:00Z');
const at = new Date('2025-02-18T09:00:00Z');

describe('history rows of ledger entries', () => {
  it.each<[string, Partial<LedgerEntry>, { label: string; sign: string; amount: number } | null]>([
    [
      'check-in',
      { type: 'earn', source: 'checkin', amount: 80 },
      { label: 'Check-in', sign: '+', amount: 80 },
    ],
    [
      'negative amount read as its size',
      { type: 'spend', source: 'challenge_entry', amount: -5 },
      { label: 'Challenge entree', sign: '-', amount: 5 },
    ],
    [
      'team gift payout',
      { type: 'earn', source: 'teamgift_payout', amount: 40 },
      { label: 'TeamGift recu', sign: '+', amount: 40 },
    ],
    [
      'admin credit',
      { type: 'earn', source: 'admin_adjustment', amount: 10 },
      { label: 'Ajustement admin', sign: '+', amount: 10 },
    ],
    [
      'admin debit',
      { type: 'spend', source: 'admin_adjustment', amount: 10 },
      { label: 'Ajustement admin', sign: '-', amount: 10 },
    ],
    [
      'unknown key shown as a gain',
      { type: 'earn', source: 'weekly_reward', amount: 30 },
      { label: 'Gain', sign: '+', amount: 30 },
    ],
    ['peer gift left to the gifts list', { type: 'transfer_in', source: 'gift', amount: 10 }, null],
  ])('%s', (_name, entry, expected) => {
    const row = toTransactionRow({ id: 'e', createdAt: at, ...entry }, now);
    if (expected === null) {
      expect(row).toBeNull();
      return;
    }
    expect(row).not.toBeNull();
    expect(rowKind(row!.rowType).label).toBe(expected.label);
    expect(rowSign(row!)).toBe(expected.sign);
    expect(row!.amount).toBe(expected.amount);
  });

  it('dates a row without createdAt now, and titles it with its description', () => {
    const row = toTransactionRow(
      {
        id: 'e',
        source: 'checkin',
        amount: 80,
        description: 'Check-in Semaine 8, 2025',
        createdAt: null,
      },
      now,
    );
    expect(row?.date).toBe(now);
    expect(row?.label).toBe('Check-in Semaine 8, 2025');
  });

  it.each([
    [0, "A l'instant"],
    [59_000, "A l'instant"],
    [5 * 60_000, 'Il y a 5min'],
    [3 * 3_600_000, 'Il y a 3h'],
  ])('%s ms ago reads %s', (elapsed, text) => {
    expect(relativeDate(new Date(now.getTime() - elapsed), now)).toBe(text);
  });
  it('older than a day gives the short date', () => {
    expect(relativeDate(new Date('2025-01-12T10:00:00Z'), now)).toBe('12 janv.');
  });
});

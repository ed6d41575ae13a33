import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { Checkin } from '../../checkin/services/checkinModel';
import { CheckinReadError } from '../../checkin/services/checkinErrors';
import { CheckinHistoryView, type CheckinHistoryViewProps } from './CheckinHistoryView';

const week = (n: number, fields: Partial<Checkin> = {}): Checkin => ({
  id: `u1_2025-W${String(n).padStart(2, '0')}`,
  weekKey: `2025-W${String(n).padStart(2, '0')}`,
  weekStart: new Date(),
  submittedAt: new Date(2025, 1, 12, 9, 30),
  status: 'working',
  ...fields,
});

const loaded = (checkins: Checkin[]): CheckinHistoryViewProps => ({
  isLoading: false,
  checkins,
  error: null,
  hasPermissionError: false,
});

const cardOf = (weekLabel: string) =>
  screen.getByRole('heading', { name: weekLabel }).closest('article')!;

describe('check-in history', () => {
  afterEach(cleanup);

  it('shows a sick week with its badge and no score, answers or tint', () => {
    render(<CheckinHistoryView {...loaded([week(7, { status: 'sick' })])} />);
    const card = cardOf('Semaine 7, 2025');
    expect(within(card).getByText('Arret maladie')).toBeTruthy();
    expect(within(card).queryByTestId('history-score')).toBeNull();
    expect(within(card).queryByRole('term')).toBeNull();
    expect(card.getAttribute('data-tone')).toBe('none');
    expect(card.getAttribute('style')).toBeNull();
  });

  it.each([
    ['on_leave', 'En conge'],
    ['remote', 'En poste'],
  ])('labels status %s as "%s"', (status, badge) => {
    render(<CheckinHistoryView {...loaded([week(7, { status })])} />);
    expect(within(cardOf('Semaine 7, 2025')).getByText(badge)).toBeTruthy();
  });

  it.each([
    // [score, shown, tone]
    [4.2, '4.2', 'green'],
    [4, '4.0', 'green'],
    [3, '3.0', 'amber'],
    [2.8, '2.8', 'red'],
  ])('colours score %s as %s in %s', (score, shown, tone) => {
    render(<CheckinHistoryView {...loaded([week(3, { score })])} />);
    const card = cardOf('Semaine 3, 2025');
    expect(card.getAttribute('data-tone')).toBe(tone);
    expect(within(card).getByTestId('history-score').textContent).toBe(shown);
    expect(within(card).queryByText('En poste')).toBeNull();
  });

  it('lists the answers in stored order under the first word of each label, with the date', () => {
    const answers = { clarteAutonomie: 2, charge: 4, management: 3, legacy: 5 };
    render(<CheckinHistoryView {...loaded([week(3, { score: 3.5, answers })])} />);
    const card = cardOf('Semaine 3, 2025');
    const columns = within(card)
      .getAllByRole('term')
      .map((term) => `${term.textContent}=${term.nextElementSibling?.textContent}`);
    expect(columns).toEqual(['Clarte=2', 'Charge=4', 'Management=3', 'legacy=5']);
    expect(within(card).getByText('12 février 2025')).toBeTruthy();
  });

  it('counts the check-ins loaded in the header, newest first as given', () => {
    const checkins = Array.from({ length: 24 }, (_, index) => week(30 - index, { score: 4 }));
    render(<CheckinHistoryView {...loaded(checkins)} />);
    expect(screen.getByText('Vos 24 derniers check-ins')).toBeTruthy();
    const weeks = screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent);
    expect(weeks.slice(0, 2)).toEqual(['Semaine 30, 2025', 'Semaine 29, 2025']);
    expect(weeks).toHaveLength(24);
  });

  it('shows four placeholders while loading', () => {
    render(<CheckinHistoryView {...loaded([])} isLoading />);
    expect(screen.getByLabelText("Chargement de l'historique").children).toHaveLength(4);
    expect(screen.queryByText(/derniers check-ins/)).toBeNull();
  });

  it.each([
    [true, "Erreur d'acces aux donnees. Contactez votre administrateur."],
    [false, 'Failed to load history'],
  ])('shows the error (permission %s)', (hasPermissionError, text) => {
    const error = new CheckinReadError(
      hasPermissionError ? 'PERMISSION_DENIED' : 'UNKNOWN_ERROR',
      'Failed to load history',
    );
    render(
      <CheckinHistoryView {...loaded([])} error={error} hasPermissionError={hasPermissionError} />,
    );
    expect(screen.getByRole('alert').textContent).toBe(text);
  });

  it('explains an empty history', () => {
    render(<CheckinHistoryView {...loaded([])} />);
    expect(screen.getByText('Aucun check-in pour le moment.')).toBeTruthy();
    expect(
      screen.getByText('Votre historique apparaitra ici apres votre premier check-in.'),
    ).toBeTruthy();
    expect(screen.getByText('Vos 0 derniers check-ins')).toBeTruthy();
  });
});

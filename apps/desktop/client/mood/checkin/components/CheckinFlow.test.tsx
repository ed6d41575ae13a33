import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { CheckinAnswers } from '../services/categories';
import { CheckinError } from '../services/checkinErrors';
import type { CheckinStatus } from '../services/checkinModel';
import type { CheckinResult } from '../services/checkinService';
import { CheckinFlow, type CheckinFlowStatus } from './CheckinFlow';

type Submit = (
  answers: CheckinAnswers | undefined,
  status: CheckinStatus,
) => Promise<CheckinResult>;

const openWeek: CheckinFlowStatus = {
  isLoading: false,
  isOrgReady: true,
  hasCheckedInThisWeek: false,
  existingCheckin: null,
  weekLabel: 'Semaine 7, 2025',
  error: null,
  refresh: () => {},
};

const accepted = (status: CheckinStatus): CheckinResult => ({
  checkinId: 'u1_2025-W07',
  weekKey: '2025-W07',
  status,
  submittedAt: new Date(),
  coinAwarded: true,
});

/** Holds submission state the way the page's hook does: failures are kept as the error. */
function Harness({ status, submit }: { status: CheckinFlowStatus; submit: Submit }) {
  const [error, setError] = useState<Error | null>(null);
  const submission = {
    isSubmitting: false,
    error,
    submitCheckin: async (answers?: Partial<CheckinAnswers>, value: CheckinStatus = 'working') => {
      setError(null);
      try {
        return await submit(answers as CheckinAnswers | undefined, value);
      } catch (failure) {
        setError(failure as Error);
        return null;
      }
    },
  };
  return (
    <MemoryRouter initialEntries={['/checkin']}>
      <Routes>
        <Route path="/checkin" element={<CheckinFlow status={status} submission={submission} />} />
        <Route path="/dashboard" element={<p>Tableau de bord</p>} />
      </Routes>
    </MemoryRouter>
  );
}

function renderFlow(status: CheckinFlowStatus = openWeek, submit?: Submit) {
  const submitMock = vi.fn<Submit>(submit ?? (async (_a, value) => accepted(value)));
  const view = render(<Harness status={status} submit={submitMock} />);
  return {
    submit: submitMock,
    rerender: (next: CheckinFlowStatus) =>
      view.rerender(<Harness status={next} submit={submitMock} />),
  };
}

const progress = () => screen.getByRole('progressbar').getAttribute('aria-valuenow');
const heading = () => screen.getByRole('heading', { level: 1 }).textContent;
const click = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
  });
};
/** Chooses an option and lets the 300 ms pause before the next question run out. */
const answer = async (name: string) => {
  await click(name);
  await act(async () => {
    vi.advanceTimersByTime(300);
  });
};

describe('check-in page', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('shows placeholders while the week or the organisation loads', () => {
    renderFlow({ ...openWeek, isOrgReady: false });
    expect(screen.getByLabelText('Chargement du check-in').getAttribute('aria-busy')).toBe('true');
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    [4, 'Check-in complété pour Semaine 7, 2025. Score : 4.0/5'],
    [undefined, 'Check-in complété pour Semaine 7, 2025.'],
  ])('says the week is done (score %s)', (score, line) => {
    const existingCheckin = {
      id: 'u1_2025-W07',
      weekKey: '2025-W07',
      weekStart: new Date(),
      submittedAt: new Date(),
      status: score === undefined ? 'sick' : 'working',
      ...(score !== undefined && { score }),
    };
    renderFlow({ ...openWeek, hasCheckedInThisWeek: true, existingCheckin });
    expect(heading()).toBe('Déjà fait cette semaine');
    expect(screen.getByText(line, { exact: true })).toBeTruthy();
    const back = screen.getByRole('link', { name: 'Retour au dashboard' });
    expect(back.getAttribute('href')).toBe('/dashboard');
    expect(back.textContent).toBe(' Retour au dashboard');
  });

  it('does not claim the week is done when its state could not be read', async () => {
    const refresh = vi.fn();
    renderFlow({
      ...openWeek,
      hasCheckedInThisWeek: true,
      error: Object.assign(new Error('Network unavailable. Check your connection.'), {
        code: 'NETWORK_ERROR' as const,
      }),
      refresh,
    });
    expect(screen.queryByText('Déjà fait cette semaine')).toBeNull();
    await click('Réessayer');
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('walks through the five questions, then shows the score, verdict and answers', async () => {
    const { submit, rerender } = renderFlow();

    expect(heading()).toBe('Comment se passe ta semaine ?');
    expect(progress()).toBe('1');
    expect(screen.getByText('Votre honnêteté est précieuse ✨')).toBeTruthy();
    expect(screen.getByText('Sélectionnez votre situation')).toBeTruthy();
    const choices = ['En poste', 'En congé', 'En arrêt'].map((name) =>
      screen.getByRole('button', { name }).getAttribute('aria-describedby'),
    );
    expect(choices.map((id) => document.getElementById(id!)?.textContent)).toEqual([
      'Je travaille cette semaine',
      'Vacances, RTT, jour off',
      'Arrêt maladie',
    ]);

    await click('En poste');
    expect(heading()).toBe('Comment te sens-tu face à ta charge ?');
    expect(progress()).toBe('2');
    expect(screen.getByText('Négatif')).toBeTruthy();
    expect(screen.getByText('Positif')).toBeTruthy();
    expect(screen.getByText('Sélectionnez une réponse pour continuer')).toBeTruthy();

    // The next question follows 300 ms after the choice.
    await click('Ça va');
    await act(async () => {
      vi.advanceTimersByTime(299);
    });
    expect(heading()).toBe('Comment te sens-tu face à ta charge ?');
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(heading()).toBe('Comment vis-tu le travail en équipe ?');
    expect(progress()).toBe('3');

    // Back to the first question: its answer is still selected and can be changed.
    await click('Étape précédente');
    expect(heading()).toBe('Comment te sens-tu face à ta charge ?');
    expect(document.activeElement).toBe(screen.getByRole('heading', { level: 1 }));
    expect(screen.getByRole('button', { name: 'Ça va' }).getAttribute('aria-pressed')).toBe('true');
    await answer("Très à l'aise");
    await answer('Bien');
    expect(heading()).toBe('Te sens-tu accompagné(e) ?');
    await answer('Oui');
    expect(heading()).toBe('As-tu envie de donner le meilleur ?');
    await answer('Moyennement');
    expect(heading()).toBe('Sais-tu où tu vas ?');
    expect(progress()).toBe('6');
    await click('Oui');

    expect(submit).toHaveBeenCalledTimes(1);
    expect(submit).toHaveBeenCalledWith(
      { charge: 5, collaboration: 4, management: 4, engagement: 3, clarteAutonomie: 4 },
      'working',
    );
    // The live status now reads "done"; the result stays on screen.
    rerender({ ...openWeek, hasCheckedInThisWeek: true });
    expect(heading()).toBe('Très bien !');
    expect(screen.getByText('Enregistré').textContent).toBe(' Enregistré');
    expect(screen.getByText('+80 ɱ', { exact: false }).textContent).toBe(' +80 ɱ');
    expect(screen.getByRole('img', { name: 'Score 4.0 sur 5' })).toBeTruthy();
    const scores = screen.getByRole('heading', { name: 'Vos scores' }).parentElement!;
    const rows = within(scores)
      .getAllByRole('term')
      .map((term) => `${term.textContent}=${term.nextElementSibling?.textContent}`);
    expect(rows).toEqual([
      'Charge de travail=5',
      'Collaboration=4',
      'Management=4',
      'Engagement=3',
      'Clarte & Autonomie=4',
    ]);

    await click('Fermer');
    expect(screen.getByText('Tableau de bord')).toBeTruthy();
  });

  it.each([
    [
      'En congé',
      'on_leave',
      'Profitez bien !',
      'Votre absence a été enregistrée. Reposez-vous bien !',
    ],
    [
      'En arrêt',
      'sick',
      'Prenez soin de vous',
      'Votre absence a été enregistrée. Bon rétablissement !',
    ],
  ])('records "%s" at once and shows the away card', async (choice, status, title, text) => {
    const { submit } = renderFlow();
    await click(choice);
    expect(submit).toHaveBeenCalledWith(undefined, status);
    expect(heading()).toBe(title);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByText('+20 ɱ', { exact: false }).textContent).toBe(' +20 ɱ');
    await click('Fermer');
    expect(screen.getByText('Tableau de bord')).toBeTruthy();
  });

  it('stays on the last question and shows the message when the submission fails', async () => {
    renderFlow(openWeek, async () => {
      throw new CheckinError('ALREADY_CHECKED_IN');
    });
    await click('En poste');
    for (const option of ['Ça va', 'Bien', 'Oui', 'Oui']) await answer(option);
    await click('Parfaitement');
    expect(heading()).toBe('Sais-tu où tu vas ?');
    expect(screen.getByRole('alert').textContent).toBe(
      'Vous avez deja effectue votre check-in cette semaine',
    );
  });

  it('stays on the situation step and says why when an away check-in fails', async () => {
    renderFlow(openWeek, async () => {
      throw new CheckinError('TRANSACTION_FAILED');
    });
    await click('En arrêt');
    expect(heading()).toBe('Comment se passe ta semaine ?');
    expect(screen.getByRole('alert').textContent).toBe('Erreur lors de la soumission du check-in');
  });
});

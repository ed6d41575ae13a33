import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { CurrentAddress } from '../../testing/renderWithSession';

const service = vi.hoisted(() => ({ signIn: vi.fn(), sendPasswordReset: vi.fn() }));
vi.mock('../services/signIn', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  signIn: service.signIn,
  sendPasswordReset: service.sendPasswordReset,
}));
vi.mock('../../backend/instances', () => ({ auth: {}, functions: {} }));

const { LoginForm } = await import('./LoginForm');
const { ForgotPasswordForm } = await import('./ForgotPasswordForm');

function renderAt(address: string) {
  render(
    <MemoryRouter initialEntries={[address]}>
      <Routes>
        <Route path="/login" element={<LoginForm />} />
        <Route path="/forgot-password" element={<ForgotPasswordForm />} />
        <Route path="/dashboard" element={<h1>Accueil</h1>} />
      </Routes>
      <CurrentAddress />
    </MemoryRouter>,
  );
}

const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('sign-in form', () => {
  afterEach(cleanup);

  it('shows progress, then lands on the dashboard', async () => {
    let finish!: () => void;
    service.signIn.mockReturnValue(new Promise<void>((resolve) => (finish = resolve)));
    renderAt('/login');
    type('Email', 'lea@exemple.fr');
    type('Mot de passe', 'secret');
    fireEvent.submit(screen.getByRole('button', { name: 'Se connecter' }));

    expect(screen.getByRole('button', { name: 'Connexion...' })).toBeTruthy();
    expect(service.signIn).toHaveBeenCalledWith('lea@exemple.fr', 'secret');
    await act(async () => finish());
    expect(screen.getByTestId('address').textContent).toBe('/dashboard');
  });

  it('shows the message for the error code and lets the member try again', async () => {
    service.signIn.mockRejectedValue(
      Object.assign(new Error('x'), { code: 'auth/too-many-requests' }),
    );
    renderAt('/login');
    type('Email', 'lea@exemple.fr');
    type('Mot de passe', 'secret');
    await act(async () => fireEvent.submit(screen.getByRole('button', { name: 'Se connecter' })));
    expect(screen.getByRole('alert').textContent).toBe(
      'Trop de tentatives. Réessayez dans quelques minutes.',
    );
    expect(
      (screen.getByRole('button', { name: 'Se connecter' }) as HTMLButtonElement).disabled,
    ).toBe(false);
  });

  it('shows or hides the password without taking a tab stop', () => {
    renderAt('/login');
    const toggle = screen.getByRole('button', { name: 'Afficher le mot de passe' });
    expect(toggle.tabIndex).toBe(-1);
    fireEvent.click(toggle);
    expect((screen.getByLabelText('Mot de passe') as HTMLInputElement).type).toBe('text');
  });
});

describe('password reset form', () => {
  afterEach(cleanup);

  it.each([
    ['success', undefined],
    ['an unknown address', new Error('auth/user-not-found')],
  ])('confirms the same way after %s', async (_name, failure) => {
    if (failure) service.sendPasswordReset.mockRejectedValue(failure);
    else service.sendPasswordReset.mockResolvedValue(undefined);
    renderAt('/forgot-password');
    const button = screen.getByRole('button', { name: 'Envoyer le lien' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    type('Email', 'inconnu@exemple.fr');
    await act(async () => fireEvent.submit(button));

    expect(screen.getByRole('heading', { name: 'Email envoyé !' })).toBeTruthy();
    expect(screen.getByText(/Si un compte existe pour/).textContent).toBe(
      'Si un compte existe pour inconnu@exemple.fr, vous recevrez un lien pour réinitialiser votre mot de passe.',
    );
    expect(screen.getByRole('link', { name: 'Retour à la connexion' }).getAttribute('href')).toBe(
      '/login',
    );
  });

  it('shows any other failure and logs it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.sendPasswordReset.mockRejectedValue(new Error('Service indisponible'));
    renderAt('/forgot-password');
    type('Email', 'lea@exemple.fr');
    await act(async () =>
      fireEvent.submit(screen.getByRole('button', { name: 'Envoyer le lien' })),
    );
    expect(screen.getByRole('alert').textContent).toBe('Service indisponible');
    expect(log).toHaveBeenCalledWith('Reset password error:', expect.any(Error));
    log.mockRestore();
  });
});

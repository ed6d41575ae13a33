import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it } from 'vitest';

import { Providers } from '../client/core';
import { AppRoutes } from './routes';

function renderAt(address: string) {
  return render(
    <MemoryRouter initialEntries={[address]}>
      <Providers>
        <AppRoutes />
      </Providers>
    </MemoryRouter>,
  );
}

describe('AppRoutes, signed out', () => {
  afterEach(cleanup);

  it.each([
    ['/login', 'Bienvenue !'],
    ['/forgot-password', 'Mot de passe oublié'],
    ['/', 'Bienvenue !'],
    ['/history', 'Bienvenue !'],
    ['/manager/live', 'Bienvenue !'],
    // The public report page opens without signing in; without its parameters the link is invalid.
    ['/report', 'Lien invalide'],
  ])('%s shows "%s"', async (address, text) => {
    renderAt(address);
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it('renders the not-found page for an unknown address', () => {
    renderAt('/nowhere');
    expect(screen.getByText('This page could not be found.')).toBeTruthy();
  });
});

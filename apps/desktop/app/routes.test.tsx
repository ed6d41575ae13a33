import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { describe, expect, it } from 'vitest';

import { AppRoutes } from './routes';

function renderAt(address: string) {
  return render(
    <MemoryRouter initialEntries={[address]}>
      <AppRoutes />
    </MemoryRouter>,
  );
}

describe('AppRoutes', () => {
  it.each(['/history', '/manager/live', '/game/play'])('renders a page for %s', (address) => {
    renderAt(address);
    expect(screen.getByText(`Cette page (${address}) n’est pas encore disponible.`)).toBeTruthy();
  });

  it('renders the not-found page for an unknown address', () => {
    renderAt('/nowhere');
    expect(screen.getByText('This page could not be found.')).toBeTruthy();
  });
});

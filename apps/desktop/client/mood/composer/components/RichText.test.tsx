import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { RichText } from './RichText';

vi.mock('../hooks/useMentionDirectory', () => ({
  useMentionDirectory: () => ({
    members: [],
    services: [],
    memberNamed: () => null,
    serviceMembers: () => null,
  }),
}));

const show = (text: string) =>
  render(
    <MemoryRouter>
      <RichText text={text} />
    </MemoryRouter>,
  ).container;

describe('RichText', () => {
  afterEach(() => {
    cleanup();
    delete window.__QUORVEL__;
  });

  it.each([
    '<script>window.__pwned = 1</script>',
    '<img src=x onerror="window.__pwned = 1">',
    '<svg onload="window.__pwned = 1"><circle r="4"/></svg>',
    '<a href="javascript:alert(1)">clic</a>',
  ])('shows %s as text', (text) => {
    const container = show(text);
    expect(container.querySelector('script, img, svg, iframe, a')).toBeNull();
    expect(screen.getByTestId('rich-text').textContent).toBe(text);
  });

  it('opens links through the desktop opener, never by navigating', () => {
    const invoke = vi.fn(async () => undefined);
    window.__QUORVEL__ = { invoke, listen: vi.fn(), emit: vi.fn() } as never;
    show('voir https://exemple.fr/page et @Léa_Dubois #game_ab12_Quiz');
    const link = screen.getByRole('link', { name: 'https://exemple.fr/page' });
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    fireEvent(link, event);
    expect(event.defaultPrevented).toBe(true);
    expect(invoke).toHaveBeenCalledWith('opener:open_url', { url: 'https://exemple.fr/page' });
    expect(screen.getByText('@Léa Dubois')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Quiz' }).getAttribute('href')).toBe('/game?id=ab12');
    expect(screen.getByTestId('link-card').textContent).toContain('exemple.fr');
  });

  it('shows a text of emoji only large', () => {
    show('🎉🎉🎉');
    expect(screen.getByTestId('rich-text').querySelector('p')!.className).toContain('text-3xl');
  });
});

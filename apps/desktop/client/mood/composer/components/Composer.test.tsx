import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { Composer } from './Composer';

vi.mock('../hooks/useMentionDirectory', () => ({
  useMentionDirectory: () => ({
    members: [
      {
        uid: 'u1',
        displayName: 'Léa Dubois',
        photoURL: null,
        serviceIds: ['s1'],
        primaryServiceId: 's1',
      },
      {
        uid: 'u2',
        displayName: 'Marc Petit',
        photoURL: null,
        serviceIds: [],
        primaryServiceId: null,
      },
    ],
    services: [{ id: 's1', name: 'Ventes', parentId: null }],
    memberNamed: () => null,
    serviceMembers: () => null,
  }),
}));
vi.mock('../hooks/useUpcomingGames', () => ({
  useUpcomingGames: () => [{ id: 'g1', isQuiz: true, theme: 'Culture' }],
}));

function setup(props: Partial<Parameters<typeof Composer>[0]> = {}) {
  const onSubmit = vi.fn(async () => {});
  render(
    <Composer
      placeholder="Ecrire sur le mur..."
      maxLength={140}
      initials="LD"
      onSubmit={onSubmit}
      {...props}
    />,
  );
  const box = screen.getByRole('textbox', { name: 'Ecrire sur le mur...' }) as HTMLTextAreaElement;
  const type = (text: string) => {
    fireEvent.change(box, { target: { value: text } });
    box.setSelectionRange(text.length, text.length);
  };
  return { box, type, onSubmit };
}

describe('Composer', () => {
  afterEach(cleanup);

  it('suggests people by the typed letters and writes their token with the caret after it', () => {
    const { box, type } = setup();
    type('Salut @Léa D');
    const list = screen.getByTestId('composer-suggestions');
    expect(list.textContent).toContain('Léa Dubois');
    expect(list.textContent).not.toContain('Marc Petit');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(box.value).toBe('Salut @Léa_Dubois ');
    expect(box.selectionStart).toBe(box.value.length);
    expect(screen.queryByTestId('composer-suggestions')).toBeNull();
  });

  it('lists services first, moves with the arrows and closes on Escape', () => {
    const { box, type } = setup();
    type('@');
    const options = () => screen.getAllByRole('option');
    expect(options()[0]!.textContent).toContain('Ventes');
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    expect(options()[1]!.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(box, { key: 'Tab' });
    expect(box.value).toBe('@Léa_Dubois ');
    type('#qu');
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(box.value).toBe('#game_g1_Quiz_Culture ');
    type('@M');
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByTestId('composer-suggestions')).toBeNull();
  });

  it('cuts at the limit and shows the counter past 70 %, red at the limit', () => {
    const { box, type } = setup();
    type('a'.repeat(98));
    expect(screen.queryByTestId('composer-counter')).toBeNull();
    type('a'.repeat(99));
    expect(screen.getByTestId('composer-counter').textContent).toBe('99/140');
    type('b'.repeat(150));
    expect(box.value).toHaveLength(140);
    expect(screen.getByTestId('composer-counter').className).toContain('text-red-500');
  });

  it('sends the trimmed text with Ctrl+Enter and clears it; never a blank text', async () => {
    const { box, type, onSubmit } = setup();
    type('   ');
    fireEvent.keyDown(box, { key: 'Enter', ctrlKey: true });
    expect(onSubmit).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'Envoyer' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    type('  Bonjour à tous  ');
    fireEvent.keyDown(box, { key: 'Enter', ctrlKey: true });
    expect(onSubmit).toHaveBeenCalledWith('Bonjour à tous');
    await vi.waitFor(() => expect(box.value).toBe(''));
  });

  it('hides the GIF button when the deployment names no GIF service', () => {
    setup({ onGif: vi.fn() });
    expect(screen.queryByRole('button', { name: 'GIF' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Emoji' })).toBeTruthy();
  });
});

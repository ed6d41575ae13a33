import { describe, expect, it } from 'vitest';

import { agendaWindow } from '../../../core';
import { challengeItems, challengePlacement, eventItems, gameItems } from './agendaItems';

const at = (text: string) => new Date(text);
const window = agendaWindow(at('2026-12-15T10:42:00'));

describe('challenge placement', () => {
  it.each([
    ['created inside the day', '2026-12-16T14:30:00', '2026-12-16T14:30:00'],
    [
      'created before the window: window start, then 7:00',
      '2026-12-10T15:00:00',
      '2026-12-15T07:00:00',
    ],
    ['created at 6:59', '2026-12-17T06:59:00', '2026-12-17T07:00:00'],
    ['created at 23:00', '2026-12-17T23:00:00', '2026-12-18T07:00:00'],
    ['created at 23:30', '2026-12-17T23:30:00', '2026-12-18T07:00:00'],
    ['created at 22:59', '2026-12-17T22:59:00', '2026-12-17T22:59:00'],
  ])('%s', (_name, created, expected) => {
    expect(challengePlacement(at(created), window)).toEqual(at(expected));
  });
});

describe('agenda items', () => {
  it('takes events inside the window, with participation and counts', () => {
    const items = eventItems(
      [
        {
          id: 'a',
          title: 'Afterwork',
          startAt: at('2026-12-16T18:00:00'),
          goingUids: ['me'],
          goingCount: 12,
        },
        {
          id: 'b',
          startAt: { toDate: () => at('2026-12-18T12:00:00') },
          goingPreview: [{ uid: 'me', userName: 'Moi' }, { uid: 'x' }],
        },
        { id: 'late', startAt: at('2026-12-22T00:00:00') },
        { id: 'early', startAt: at('2026-12-14T23:59:00') },
      ],
      'me',
      window,
    );
    expect(items.map((i) => [i.title, i.takesPart, i.count, i.people.length])).toEqual([
      ['Afterwork', true, 12, 0],
      ['Événement', true, 2, 2],
    ]);
  });

  it('names games by type and counts registrations, then players', () => {
    const items = gameItems(
      [
        {
          id: 'q',
          gameType: 'livequiz',
          quizConfig: { theme: 'Cinéma' },
          config: { theme: 'x' },
          scheduledAt: at('2026-12-17T12:00:00'),
          playerCount: 4,
        },
        {
          id: 'b',
          gameType: 'blindtest',
          config: { theme: 'Années 80' },
          scheduledAt: at('2026-12-17T13:00:00'),
          registrationCount: 9,
          playerCount: 4,
        },
        { id: 'n', scheduledAt: at('2026-12-17T14:00:00') },
      ],
      window,
    );
    expect(items.map((i) => [i.kind, i.title, i.subtitle, i.count, i.takesPart])).toEqual([
      ['quiz', 'Quiz', 'Cinéma', 4, false],
      ['blindtest', 'Blind Test', 'Années 80', 9, false],
      ['blindtest', 'Blind Test', undefined, 0, false],
    ]);
  });

  it('keeps live challenges overlapping the window, each once', () => {
    const names = new Map([['me', { name: 'Moi' }]]);
    const base = { creatorId: 'me', opponentId: 'ghost', theme: 'Rap' };
    const items = challengeItems(
      [
        {
          id: 'ok',
          status: 'active',
          gameType: 'quiz',
          createdAt: at('2026-12-17T23:30:00'),
          ...base,
        },
        { id: 'ok', status: 'active', createdAt: at('2026-12-17T23:30:00'), ...base },
        {
          id: 'gen',
          status: 'generating',
          createdAt: at('2026-12-01T10:00:00'),
          expiresAt: at('2026-12-15T00:00:00'),
          ...base,
        },
        {
          id: 'expired',
          status: 'active',
          createdAt: at('2026-12-01T10:00:00'),
          expiresAt: at('2026-12-14T23:00:00'),
          ...base,
        },
        { id: 'done', status: 'completed', createdAt: at('2026-12-16T10:00:00'), ...base },
        { id: 'future', status: 'active', createdAt: at('2026-12-22T00:00:00'), ...base },
      ],
      'me',
      names,
      window,
    );
    expect(
      items.map((i) => [
        i.id,
        i.startAt.toISOString(),
        i.gameTypeLabel,
        i.people.map((p) => p.name),
      ]),
    ).toEqual([
      ['challenge:ok', at('2026-12-18T07:00:00').toISOString(), 'Quiz', ['Moi', '?']],
      ['challenge:gen', at('2026-12-15T07:00:00').toISOString(), 'Blind Test', ['Moi', '?']],
    ]);
  });
});

import { describe, expect, it } from 'vitest';

import { agendaWindow, cellItems, sortByStart, type AgendaItem } from './agendaItems';
import { agendaRangeText, inscritsText, timeText } from './agendaText';

const at = (text: string) => new Date(text);
const window = agendaWindow(at('2026-12-15T10:42:00'));

describe('agenda window and range text', () => {
  it('starts today at midnight and ends seven days later', () => {
    expect(window.start).toEqual(at('2026-12-15T00:00:00'));
    expect(window.end).toEqual(at('2026-12-22T00:00:00'));
  });

  it.each([
    ['2026-12-15T10:00:00', '15 - 21 Décembre 2026'],
    ['2026-12-29T10:00:00', '29 Déc - 4 Jan 2027'],
    ['2026-06-27T08:00:00', '27 Jui - 3 Jui 2026'],
    ['2026-02-01T23:59:00', '1 - 7 Février 2026'],
    ['2026-08-28T00:00:00', '28 Aoû - 3 Sep 2026'],
  ])('from %s: %s', (now, expected) => {
    expect(agendaRangeText(agendaWindow(at(now)))).toBe(expected);
  });

  it('formats times and counts', () => {
    expect(timeText(at('2026-12-15T07:05:00'))).toBe('07:05');
    expect([inscritsText(1), inscritsText(3)]).toEqual(['1 inscrit', '3 inscrits']);
  });
});

describe('agenda grid', () => {
  it('places items in hour cells from 7 to 23 and keeps challenges out of the grid', () => {
    const item = (id: string, start: string, kind: AgendaItem['kind'] = 'event'): AgendaItem => ({
      id,
      kind,
      title: id,
      color: '#000',
      startAt: at(start),
      takesPart: false,
      count: 0,
      people: [],
    });
    const items = sortByStart([
      item('night', '2026-12-16T06:30:00'),
      item('lunch', '2026-12-16T12:45:00'),
      item('noon', '2026-12-16T12:00:00'),
      item('late', '2026-12-16T23:10:00'),
      item('duel', '2026-12-16T12:10:00', 'challenge'),
    ]);
    const day = at('2026-12-16T00:00:00');
    expect(items.map((i) => i.id)).toEqual(['night', 'noon', 'duel', 'lunch', 'late']);
    expect(cellItems(items, day, 12).map((i) => i.id)).toEqual(['noon', 'lunch']);
    expect(cellItems(items, day, 23).map((i) => i.id)).toEqual(['late']);
    expect(cellItems(items, day, 6)).toEqual([]);
    expect(cellItems(items, at('2026-12-17T00:00:00'), 12)).toEqual([]);
  });
});

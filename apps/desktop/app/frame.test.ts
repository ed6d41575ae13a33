import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { agendaWindow, visibleEntries, type AgendaItem, type FeatureArea } from '../client/core';
import { AREAS } from './areas';
import { assembleFrame } from './frame';

const Banner = () => null;
const Panel = () => null;

describe('assembled frame', () => {
  it('lists every area sidebar entry in the order of the areas', () => {
    const navigation = assembleFrame(AREAS).navigation;
    const labels = (managerMode: boolean, role: string) =>
      visibleEntries(navigation, managerMode, role).map((entry) => entry.label);
    expect(labels(true, 'admin')).toEqual(['Live', 'Tendances', 'Insights', 'Actions', 'Rapports']);
    expect(labels(true, 'manager')).toEqual(['Live', 'Tendances', 'Insights', 'Actions']);
    expect(labels(false, 'admin')).toEqual([
      'Mood',
      'Events',
      'Jeux',
      'Pronos',
      'Challenges',
      'Défis',
    ]);
  });

  it('keeps list parts in area order and refuses two areas filling one place', () => {
    const a: FeatureArea = { name: 'a', frame: { banners: [Banner], WallPanel: Panel } };
    const b: FeatureArea = { name: 'b', frame: { banners: [Panel] } };
    const slots = assembleFrame([a, b]);
    expect(slots.banners).toEqual([Banner, Panel]);
    expect(slots.WallPanel).toBe(Panel);
    expect(slots.RankingPanel).toBeUndefined();
    expect(() => assembleFrame([a, { name: 'c', frame: { WallPanel: Banner } }])).toThrow(
      "The areas a and c both fill the frame's WallPanel",
    );
  });

  it('gathers the dashboard tabs of every area and refuses one tab filled twice', () => {
    const a: FeatureArea = { name: 'a', frame: { dashboardTabs: { events: Banner } } };
    const b: FeatureArea = { name: 'b', frame: { dashboardTabs: { teamgifts: Panel } } };
    expect(assembleFrame([a, b]).dashboardTabs).toEqual({ events: Banner, teamgifts: Panel });
    expect(() =>
      assembleFrame([a, { name: 'c', frame: { dashboardTabs: { events: Panel } } }]),
    ).toThrow('Two areas fill the dashboard tab events (the second is c)');
  });

  it('gives the agenda the items of every area', () => {
    const window = agendaWindow(new Date('2026-12-15T10:00:00'));
    const item = (id: string): AgendaItem => ({
      id,
      kind: 'event',
      title: id,
      color: '#000',
      startAt: window.start,
      takesPart: false,
      count: 0,
      people: [],
    });
    const first = [item('a1'), item('a2')];
    const second = [item('b1')];
    const areas: FeatureArea[] = [
      { name: 'a', frame: { agendaSources: [() => first] } },
      { name: 'none' },
      { name: 'b', frame: { agendaSources: [() => second] } },
    ];
    const { result } = renderHook(() => assembleFrame(areas).useAgendaItems(window));
    expect(result.current.map((i) => i.id)).toEqual(['a1', 'a2', 'b1']);
    expect(renderHook(() => assembleFrame([]).useAgendaItems(window)).result.current).toEqual([]);
  });
});

// Puts the areas' parts together: one set of frame slots and one set of root parts for the app.
import { useMemo } from 'react';

import {
  EMPTY_FRAME_SLOTS,
  type AgendaSource,
  type FeatureArea,
  type FrameParts,
  type FrameSlots,
  type RootParts,
} from '../client/core';

const LIST_PARTS = new Set<keyof FrameParts>([
  'banners',
  'pageFooters',
  'overlays',
  'agendaSources',
  'dashboardTabs',
]);

/**
 * The frame's slots: lists in the order of the areas, and each single place filled by one area at
 * most (two areas filling the same place is a mistake, reported at once).
 */
export function assembleFrame(areas: readonly FeatureArea[]): FrameSlots {
  const singles: Record<string, unknown> = {};
  const owners: Record<string, string> = {};
  for (const area of areas) {
    for (const [name, part] of Object.entries(area.frame ?? {})) {
      if (LIST_PARTS.has(name as keyof FrameParts) || part === undefined) continue;
      if (owners[name]) {
        throw new Error(`The areas ${owners[name]} and ${area.name} both fill the frame's ${name}`);
      }
      owners[name] = area.name;
      singles[name] = part;
    }
  }
  const frames = areas.map((area) => area.frame ?? {});
  const agendaSources = frames.flatMap((frame) => frame.agendaSources ?? []);
  const dashboardTabs: FrameSlots['dashboardTabs'] = {};
  for (const area of areas) {
    for (const [key, Tab] of Object.entries(area.frame?.dashboardTabs ?? {})) {
      const tabKey = key as keyof FrameSlots['dashboardTabs'];
      if (dashboardTabs[tabKey]) {
        throw new Error(`Two areas fill the dashboard tab ${key} (the second is ${area.name})`);
      }
      dashboardTabs[tabKey] = Tab;
    }
  }
  return {
    ...EMPTY_FRAME_SLOTS,
    ...(singles as Partial<FrameSlots>),
    navigation: areas.flatMap((area) => area.navigation ?? []),
    banners: frames.flatMap((frame) => frame.banners ?? []),
    pageFooters: frames.flatMap((frame) => frame.pageFooters ?? []),
    overlays: frames.flatMap((frame) => frame.overlays ?? []),
    useAgendaItems:
      agendaSources.length > 0
        ? agendaSources.reduce(bothSources)
        : EMPTY_FRAME_SLOTS.useAgendaItems,
    dashboardTabs,
  };
}

/** One agenda hook that gives the items of two. */
function bothSources(useFirst: AgendaSource, useSecond: AgendaSource): AgendaSource {
  return function useBoth(window) {
    const first = useFirst(window);
    const second = useSecond(window);
    return useMemo(() => [...first, ...second], [first, second]);
  };
}

export function assembleRoot(areas: readonly FeatureArea[]): Required<RootParts> {
  return {
    wrappers: areas.flatMap((area) => area.root?.wrappers ?? []),
    overlays: areas.flatMap((area) => area.root?.overlays ?? []),
  };
}

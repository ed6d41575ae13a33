// The frame's places that feature areas fill (see FrameParts). The app assembles them once and
// hands them to MemberFrame; the frame works with any of them empty.
import { createContext, useContext, type ComponentType } from 'react';

import type { FrameParts, NavEntry } from '../areas/featureArea';
import type { AgendaSource } from './agenda/agendaItems';

type ListParts = 'banners' | 'pageFooters' | 'overlays' | 'agendaSources' | 'dashboardTabs';
type HookParts = 'usePulse' | 'useWeeklyCoinChange' | 'useUnreadNotificationsCount';

/** The frame's parts, assembled: hooks always present (empty answers by default). */
export interface FrameSlots
  extends Omit<FrameParts, ListParts | HookParts>, Required<Pick<FrameParts, HookParts>> {
  /** Every area's entries, in the order of the areas. */
  navigation: readonly NavEntry[];
  banners: readonly ComponentType[];
  pageFooters: readonly ComponentType[];
  overlays: readonly ComponentType[];
  /** Every area's agenda items, in one hook. */
  useAgendaItems: AgendaSource;
  /** Every area's dashboard tabs. */
  dashboardTabs: NonNullable<FrameParts['dashboardTabs']>;
}

const NO_AGENDA_ITEMS: never[] = [];

export const EMPTY_FRAME_SLOTS: FrameSlots = {
  navigation: [],
  banners: [],
  pageFooters: [],
  overlays: [],
  usePulse: () => null,
  useWeeklyCoinChange: () => null,
  useUnreadNotificationsCount: () => 0,
  useAgendaItems: () => NO_AGENDA_ITEMS,
  dashboardTabs: {},
};

export const FrameSlotsContext = createContext<FrameSlots>(EMPTY_FRAME_SLOTS);

export const useFrameSlots = () => useContext(FrameSlotsContext);

/** Renders each component of a list slot. */
export function Each({ parts }: { parts: readonly ComponentType[] }) {
  return parts.map((Part, index) => <Part key={index} />);
}

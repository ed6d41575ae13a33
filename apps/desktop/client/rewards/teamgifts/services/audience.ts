// The creation page's audience: services chosen with their subtrees, and what is sent.
import { localValue } from '../../../core';

export interface ServiceLink {
  id: string;
  parentId: string | null;
}

/** The service and every service below it. */
export function subtreeOf(services: readonly ServiceLink[], id: string): string[] {
  const out = [id];
  for (let i = 0; i < out.length; i += 1) {
    for (const s of services) if (s.parentId === out[i] && !out.includes(s.id)) out.push(s.id);
  }
  return out;
}

/** Selecting adds the subtree; deselecting removes it. */
export function toggleService(
  services: readonly ServiceLink[],
  selected: readonly string[],
  id: string,
): string[] {
  const tree = subtreeOf(services, id);
  if (selected.includes(id)) return selected.filter((s) => !tree.includes(s));
  return [...selected, ...tree.filter((s) => !selected.includes(s))];
}

export type AudienceTab = 'organization' | 'services' | 'users';

export interface Audience {
  audienceType: 'organization' | 'services' | 'users' | 'mixed';
  audienceServiceIds: string[];
  audienceUserIds: string[];
}

export function audienceOf(
  tab: AudienceTab,
  services: readonly string[],
  users: readonly string[],
): Audience {
  if (tab === 'organization') {
    return { audienceType: 'organization', audienceServiceIds: [], audienceUserIds: [] };
  }
  const audienceType =
    services.length > 0 && users.length > 0 ? 'mixed' : services.length > 0 ? 'services' : 'users';
  return { audienceType, audienceServiceIds: [...services], audienceUserIds: [...users] };
}

/** The line under the Services and Personnes tabs. */
export function selectionHint(services: number, people: number): string {
  if (services > 0 && people > 0) {
    return `Audience mixte : ${services} service${services > 1 ? 's' : ''} + ${people} personne${people > 1 ? 's' : ''}.`;
  }
  if (services + people > 0) return `Sélectionné : ${services + people}`;
  return 'Sélectionnez au moins un élément.';
}

/** Seven days from now at 18:00, as a local date-time field value. */
export function defaultDeadline(now = new Date()): string {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 7, 18, 0);
  return localValue(day);
}

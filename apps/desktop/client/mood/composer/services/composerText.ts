// The composer's text rules: what the member is typing (a mention or a game link), the
// suggestions for it, and the token that replaces it.

export type TypedQuery = { kind: 'mention' | 'game'; query: string } | null;

const startsToken = (text: string, at: number) =>
  at === 0 || text[at - 1] === ' ' || text[at - 1] === '\n';

/** The open query after the last "#" (no space after it) or else the last "@" (one line). */
export function typedQuery(text: string): TypedQuery {
  const hash = text.lastIndexOf('#');
  if (hash >= 0 && startsToken(text, hash)) {
    const after = text.slice(hash + 1);
    if (!/[ \n]/.test(after)) return { kind: 'game', query: after };
  }
  const at = text.lastIndexOf('@');
  if (at >= 0 && startsToken(text, at)) {
    const after = text.slice(at + 1);
    if (!after.includes('\n')) return { kind: 'mention', query: after };
  }
  return null;
}

export interface ServiceNode {
  id: string;
  name: string;
  parentId: string | null;
}

export interface MemberEntry {
  uid: string;
  displayName: string;
  photoURL: string | null;
  serviceIds: readonly string[];
  primaryServiceId: string | null;
}

export type Suggestion =
  | { kind: 'service'; id: string; name: string; memberCount: number; depth: number }
  | { kind: 'person'; uid: string; displayName: string; photoURL: string | null };

const collator = new Intl.Collator('fr', { sensitivity: 'base' });
const contains = (name: string, query: string) =>
  name.toLocaleLowerCase('fr').includes(query.toLocaleLowerCase('fr'));

/** Services (depth first, siblings by name, members counted down the tree), then people. */
export function mentionSuggestions(
  query: string,
  services: readonly ServiceNode[],
  members: readonly MemberEntry[],
): Suggestion[] {
  const own = new Map<string, number>();
  for (const member of members) {
    // A member counts once per service, even when it is both listed and their primary one.
    const ids = new Set(member.serviceIds);
    if (member.primaryServiceId) ids.add(member.primaryServiceId);
    for (const id of ids) own.set(id, (own.get(id) ?? 0) + 1);
  }
  const children = new Map<string | null, ServiceNode[]>();
  const known = new Set(services.map((s) => s.id));
  for (const service of services) {
    const parent = service.parentId && known.has(service.parentId) ? service.parentId : null;
    children.set(parent, [...(children.get(parent) ?? []), service]);
  }
  const shown = new Map<string, number>();
  const countOf = (id: string, seen: Set<string>): number => {
    if (seen.has(id)) return 0; // a cycle in stored data counts once
    seen.add(id);
    const total =
      (own.get(id) ?? 0) +
      (children.get(id) ?? []).reduce((sum, child) => sum + countOf(child.id, seen), 0);
    shown.set(id, total);
    return total;
  };
  const out: Suggestion[] = [];
  const walk = (parent: string | null, depth: number, seen: Set<string>) => {
    const level = [...(children.get(parent) ?? [])].sort((a, b) =>
      collator.compare(a.name, b.name),
    );
    for (const service of level) {
      if (seen.has(service.id)) continue;
      seen.add(service.id);
      if (!query || contains(service.name, query)) {
        out.push({
          kind: 'service',
          id: service.id,
          name: service.name,
          memberCount: shown.get(service.id) ?? countOf(service.id, new Set()),
          depth,
        });
      }
      walk(service.id, depth + 1, seen);
    }
  };
  walk(null, 0, new Set());
  const people = members
    .filter((m) => !query || contains(m.displayName, query))
    .sort((a, b) => collator.compare(a.displayName, b.displayName))
    .slice(0, query ? 8 : 20)
    .map((m): Suggestion => ({
      kind: 'person',
      uid: m.uid,
      displayName: m.displayName,
      photoURL: m.photoURL,
    }));
  return [...out, ...people];
}

export interface UpcomingGame {
  id: string;
  isQuiz: boolean;
  theme: string | null;
}

export const gameLabel = (game: UpcomingGame) =>
  `${game.isQuiz ? 'Quiz' : 'Blind Test'}${game.theme ? ` ${game.theme}` : ''}`;

export function gameSuggestions(query: string, games: readonly UpcomingGame[]): UpcomingGame[] {
  return games.filter((game) => contains(gameLabel(game), query)).slice(0, 6);
}

const underscores = (text: string) => text.trim().replace(/\s+/g, '_');

/** The token a suggestion writes, without its leading "@" or "#". */
export function tokenOf(choice: Suggestion | UpcomingGame): string {
  if ('kind' in choice) {
    return choice.kind === 'service'
      ? `service_${underscores(choice.name)}`
      : underscores(choice.displayName);
  }
  return `game_${choice.id}_${underscores(gameLabel(choice))}`;
}

/**
 * Replaces what follows the last `mark` before the caret by mark + token + " ", cut to `max`;
 * returns the text and the caret after the inserted space.
 */
export function insertToken(
  text: string,
  caret: number,
  mark: '@' | '#',
  token: string,
  max: number,
): { text: string; caret: number } {
  const start = text.lastIndexOf(mark, Math.max(0, caret - 1));
  const from = start >= 0 ? start : caret;
  const inserted = `${mark}${token} `;
  const next = (text.slice(0, from) + inserted + text.slice(caret)).slice(0, max);
  return { text: next, caret: Math.min(from + inserted.length, next.length) };
}

/** The counter shows past 70 % of the limit. */
export const showsCounter = (length: number, max: number) => length > max * 0.7;

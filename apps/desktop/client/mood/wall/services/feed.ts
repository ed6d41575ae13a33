// The feed's pure rules: merging sources, the mentions filter and the "new comments" marks.
import { isVisibleTo, timeOf, type FeedItem, type WallPost } from './wallModel';

/** Posts the member may see, as feed items, newest first (an item without time counts as 0). */
export function feedItems(posts: readonly WallPost[], uid: string): FeedItem[] {
  return posts
    .filter((post) => isVisibleTo(post, uid))
    .map((post): FeedItem => ({ itemType: 'post', data: post }))
    .sort((a, b) => timeOf(b.data) - timeOf(a.data));
}

/**
 * Whether an item mentions the member: a mention notification names it, or its text holds
 * "@" + the display name, with or without its spaces turned into "_".
 */
export function mentionsMember(
  item: FeedItem,
  displayName: string | null | undefined,
  mentionParents: ReadonlySet<string>,
): boolean {
  if (mentionParents.has(item.data.id)) return true;
  const name = displayName?.trim();
  if (!name) return false;
  const content = item.data.content;
  return content.includes(`@${name}`) || content.includes(`@${name.replace(/ /g, '_')}`);
}

/** Comments the member has not seen on an item. */
export function unseenCount(seen: Readonly<Record<string, number>>, id: string, count: number) {
  return Math.max(0, count - (seen[id] ?? 0));
}

/** The unread mention badge: the number, or "9+" above 9. */
export const mentionBadge = (count: number) => (count > 9 ? '9+' : String(count));

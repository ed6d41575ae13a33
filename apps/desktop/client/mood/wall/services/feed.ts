// The feed's pure rules: merging sources, the mentions filter and the "new comments" marks.
import type { Gift } from '../../../rewards/gifts/services/giftModel';
import { isVisibleTo, timeOf, type FeedItem, type WallPost } from './wallModel';

/**
 * Posts the member may see and the gifts given, as feed items, newest first (an item without time
 * counts as 0).
 */
export function feedItems(
  posts: readonly WallPost[],
  uid: string,
  gifts: readonly Gift[] = [],
): FeedItem[] {
  return [
    ...gifts.map((gift): FeedItem => ({ itemType: 'gift', data: gift })),
    ...posts
      .filter((post) => isVisibleTo(post, uid))
      .map((post): FeedItem => ({ itemType: 'post', data: post })),
  ].sort((a, b) => timeOf(b.data) - timeOf(a.data));
}

/** The texts of an item that may mention someone. */
const textsOf = (item: FeedItem): string[] =>
  item.itemType === 'gift'
    ? [item.data.message, item.data.thankMessage ?? '']
    : [item.data.content];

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
  return textsOf(item).some(
    (content) => content.includes(`@${name}`) || content.includes(`@${name.replace(/ /g, '_')}`),
  );
}

/** Comments the member has not seen on an item. */
export function unseenCount(seen: Readonly<Record<string, number>>, id: string, count: number) {
  return Math.max(0, count - (seen[id] ?? 0));
}

/** The unread mention badge: the number, or "9+" above 9. */
export const mentionBadge = (count: number) => (count > 9 ? '9+' : String(count));

// One item of the feed: a post's card or a gift's.
import { GiftCard } from '../../../rewards/gifts/components/GiftCard';
import type { FeedItem } from '../services/wallModel';
import { WallPostCard } from './WallPostCard';

export function FeedItemCard({
  item,
  unseen,
  onOpenThread,
}: {
  item: FeedItem;
  unseen: number;
  onOpenThread: () => void;
}) {
  return item.itemType === 'gift' ? (
    <GiftCard gift={item.data} unseen={unseen} onOpenThread={onOpenThread} />
  ) : (
    <WallPostCard post={item.data} unseen={unseen} onOpenThread={onOpenThread} />
  );
}

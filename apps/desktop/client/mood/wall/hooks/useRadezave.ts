// The wall's feed: the member's visible posts, live, newest first, growing by pages of 50.
import { useCallback, useEffect, useMemo, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import { feedItems } from '../services/feed';
import type { FeedItem, WallPost } from '../services/wallModel';
import { MAX_FEED_POSTS, MAX_PAGE, subscribeToWallFeed } from '../services/wallPostService';

export interface RadezaveState {
  isLoading: boolean;
  items: FeedItem[];
  error: Error | null;
  loadMore: () => void;
  hasMore: boolean;
}

export function useRadezave(): RadezaveState {
  const { orgId, uid } = useRequiredAuth();
  const [pages, setPages] = useState(1);
  const [posts, setPosts] = useState<WallPost[] | null>(null);
  const [error, setError] = useState<Error | null>(null);

  useEffect(
    () =>
      subscribeToWallFeed(orgId, pages, setPosts, (failure) => {
        console.error('[useRadezave] feed error:', failure);
        setError(failure);
      }),
    [orgId, pages],
  );

  const items = useMemo(() => feedItems(posts ?? [], uid), [posts, uid]);
  const size = Math.min(MAX_FEED_POSTS, pages * MAX_PAGE);
  const hasMore = (posts?.length ?? 0) >= size && size < MAX_FEED_POSTS;
  const loadMore = useCallback(() => setPages((p) => p + 1), []);
  return { isLoading: posts === null && error === null, items, error, loadMore, hasMore };
}

// The wall's feed: the member's visible posts, live, newest first, growing by pages of 50.
import { useCallback, useEffect, useMemo, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import { mergeGifts, type Gift } from '../../../rewards/gifts/services/giftModel';
import {
  subscribeToMyPrivateGifts,
  subscribeToRadezave,
} from '../../../rewards/gifts/services/giftService';
import { feedItems } from '../services/feed';
import type { FeedItem, WallPost } from '../services/wallModel';
import { MAX_FEED_POSTS, MAX_PAGE, subscribeToWallFeed } from '../services/wallPostService';

export interface RadezaveState {
  isLoading: boolean;
  gifts: Gift[];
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
  const [publicGifts, setPublicGifts] = useState<Gift[] | null>(null);
  const [privateGifts, setPrivateGifts] = useState<Gift[] | null>(null);
  const giftPage = Math.min(MAX_PAGE, pages * MAX_PAGE);

  useEffect(() => {
    const failed = (failure: Error) => {
      console.error('[useRadezave] gifts error:', failure);
      setError(failure);
    };
    const stopPublic = subscribeToRadezave(orgId, setPublicGifts, failed, giftPage);
    const stopPrivate = subscribeToMyPrivateGifts(orgId, uid, setPrivateGifts, failed, giftPage);
    return () => {
      stopPublic();
      stopPrivate();
    };
  }, [orgId, uid, giftPage]);

  useEffect(
    () =>
      subscribeToWallFeed(orgId, pages, setPosts, (failure) => {
        console.error('[useRadezave] feed error:', failure);
        setError(failure);
      }),
    [orgId, pages],
  );

  const gifts = useMemo(
    () => mergeGifts([publicGifts ?? [], privateGifts ?? []]),
    [publicGifts, privateGifts],
  );
  const items = useMemo(() => feedItems(posts ?? [], uid, gifts), [posts, uid, gifts]);
  const delivered = posts !== null && publicGifts !== null && privateGifts !== null;
  const size = Math.min(MAX_FEED_POSTS, pages * MAX_PAGE);
  const hasMore = (posts?.length ?? 0) >= size && size < MAX_FEED_POSTS;
  const loadMore = useCallback(() => setPages((p) => p + 1), []);
  return { isLoading: !delivered && error === null, gifts, items, error, loadMore, hasMore };
}

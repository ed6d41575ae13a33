// The wall in the frame's left panel: the organisation's feed, its mentions filter, its days, the
// composer, and a post's thread in place of the feed.
import { AtSign, CalendarDays, Maximize2 } from 'lucide-react';
import { useCallback, useMemo, useRef, useState } from 'react';
import { Link } from 'react-router-dom';

import { useOrg, useRequiredAuth } from '../../../core';
import { Composer } from '../../composer/components/Composer';
import { useMentions } from '../hooks/useMentions';
import { useRadezave } from '../hooks/useRadezave';
import { useUnseenComments } from '../hooks/useUnseenComments';
import { mentionBadge, mentionsMember } from '../services/feed';
import { MAX_POST_CONTENT_LENGTH, type FeedItem } from '../services/wallModel';
import { createUserPost } from '../services/wallPostService';
import { dayKey, daySeparator } from '../services/wallTime';
import { ThreadView } from './ThreadView';
import type { ParentType } from '../services/commentService';
import { wallInitials, wallPicture } from './WallAvatar';
import { WallFeedList, type WallFeedHandle } from './WallFeedList';

const SCROLL_AFTER_POST_MS = 500;

export function WallPanel() {
  const { orgId, uid, user } = useRequiredAuth();
  const { org } = useOrg();
  const feed = useRadezave();
  const unseen = useUnseenComments();
  const mentions = useMentions();
  const [mentionsOnly, setMentionsOnly] = useState(false);
  const [thread, setThread] = useState<{ id: string; type: ParentType } | null>(null);
  const [daysOpen, setDaysOpen] = useState(false);
  const [posting, setPosting] = useState(false);
  const list = useRef<WallFeedHandle>(null);
  const justPosted = useRef(false);

  const shown = useMemo(
    () =>
      mentionsOnly
        ? feed.items.filter((item) => mentionsMember(item, user.displayName, mentions.parentIds))
        : feed.items,
    [mentionsOnly, feed.items, user.displayName, mentions.parentIds],
  );
  const days = useMemo(() => {
    const seen = new Map<string, string>();
    for (const item of [...feed.items].reverse()) {
      const key = dayKey(item.data.createdAt);
      if (!seen.has(key)) seen.set(key, daySeparator(item.data.createdAt ?? new Date()));
    }
    return [...seen.entries()];
  }, [feed.items]);

  const toggleMentions = () => {
    if (mentionsOnly) {
      setMentionsOnly(false);
      requestAnimationFrame(() => list.current?.scrollToBottom());
    } else {
      mentions.markAllRead();
      setMentionsOnly(true);
    }
  };

  const post = async (content: string, imageURL: string | null = null) => {
    setPosting(true);
    justPosted.current = true;
    try {
      await createUserPost(orgId, {
        authorUid: uid,
        authorName: user.displayName ?? 'Anonyme',
        authorPhotoURL: user.photoURL ?? null,
        content,
        imageURL,
      });
      setTimeout(() => list.current?.scrollToBottom(true), SCROLL_AFTER_POST_MS);
    } catch (error) {
      justPosted.current = false;
      if (imageURL) console.error('GIF post error:', error);
    } finally {
      setPosting(false);
    }
  };

  const openThread = useCallback(
    (item: FeedItem) => {
      unseen.markAsSeen(item.data.id, item.data.commentCount);
      setThread({ id: item.data.id, type: item.itemType });
    },
    [unseen],
  );

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="wall-panel-content">
      {thread && (
        <ThreadView
          parentType={thread.type}
          postId={thread.id}
          onBack={() => setThread(null)}
          markAsSeen={unseen.markAsSeen}
        />
      )}
      <div className={thread ? 'hidden' : 'flex min-h-0 flex-1 flex-col'}>
        <header className="flex h-20 shrink-0 items-center gap-2 border-b border-panel-border px-4">
          <h2 className="min-w-0 flex-1 truncate text-base font-bold">{org?.name || 'Quorvel'}</h2>
          <button
            type="button"
            title={mentionsOnly ? 'Voir tout le flux' : 'Mes mentions'}
            aria-pressed={mentionsOnly}
            onClick={toggleMentions}
            className={`relative flex size-9 items-center justify-center rounded-lg hover:bg-accent ${mentionsOnly ? 'bg-primary/20 text-indigo-200 light:text-indigo-800' : ''}`}
          >
            <AtSign className="size-4" aria-hidden="true" />
            <span className="sr-only">{mentionsOnly ? 'Voir tout le flux' : 'Mes mentions'}</span>
            {mentions.unreadCount > 0 && (
              <span
                data-testid="mention-badge"
                className="absolute -right-1 -top-1 min-w-4 rounded-full bg-red-600 px-1 text-[10px] font-bold leading-4 text-white"
              >
                {mentionBadge(mentions.unreadCount)}
              </span>
            )}
          </button>
          <div className="relative">
            <button
              type="button"
              title="Aller à une date"
              aria-label="Aller à une date"
              aria-expanded={daysOpen}
              onClick={() => setDaysOpen((open) => !open)}
              className="flex h-9 items-center gap-1 rounded-lg px-2 hover:bg-accent"
            >
              <CalendarDays className="size-4" />
              <span className="hidden text-xs xl:inline">Date</span>
            </button>
            {daysOpen && (
              <ul
                role="menu"
                className="absolute right-0 top-10 z-30 max-h-72 w-48 overflow-y-auto rounded-lg border border-border bg-popover py-1 text-sm text-popover-foreground shadow-xl"
              >
                {days.map(([key, label]) => (
                  <li key={key}>
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setDaysOpen(false);
                        setMentionsOnly(false);
                        requestAnimationFrame(() => list.current?.scrollToDay(key));
                      }}
                      className="block w-full px-3 py-1.5 text-left hover:bg-accent"
                    >
                      {label}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
          <Link
            to="/radezave"
            title="Ouvrir le Radezave"
            aria-label="Ouvrir le Radezave"
            className="flex size-9 items-center justify-center rounded-lg hover:bg-accent"
          >
            <Maximize2 className="size-4" />
          </Link>
        </header>
        {mentionsOnly && (
          <div
            className="flex items-center gap-2 border-b border-panel-border bg-primary/10 px-4 py-2 text-xs"
            data-testid="mentions-bar"
          >
            <span className="flex-1 font-semibold">{`@mentions (${shown.length})`}</span>
            <button
              type="button"
              onClick={toggleMentions}
              className="rounded-md px-2 py-0.5 font-semibold text-primary hover:bg-accent"
            >
              Voir tout
            </button>
          </div>
        )}
        {feed.isLoading ? (
          <div className="flex-1 space-y-3 p-3" aria-busy="true" aria-label="Chargement du mur">
            {[0, 1, 2, 3, 4].map((row) => (
              <div key={row} className="flex gap-2">
                <div className="size-9 animate-pulse rounded-full bg-surface" />
                <div className="h-16 flex-1 animate-pulse rounded-xl bg-surface" />
              </div>
            ))}
          </div>
        ) : mentionsOnly && shown.length === 0 ? (
          <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-sm text-muted-foreground">
            <p>Aucune mention</p>
            <button
              type="button"
              onClick={toggleMentions}
              className="rounded-md px-3 py-1 font-semibold text-primary hover:bg-accent"
            >
              Voir tout le flux
            </button>
          </div>
        ) : shown.length === 0 ? (
          <p className="flex flex-1 items-center justify-center p-6 text-center text-sm text-muted-foreground">
            {feed.error
              ? 'Le Radezave ne peut pas être chargé pour le moment.'
              : 'Le Radezave est vide'}
          </p>
        ) : (
          <WallFeedList
            ref={list}
            items={shown}
            getUnseenCount={unseen.getUnseenCount}
            onOpenThread={openThread}
            justPosted={justPosted}
            hasMore={feed.hasMore && !mentionsOnly}
            onLoadMore={feed.loadMore}
          />
        )}
        <Composer
          placeholder="Ecrire sur le mur..."
          maxLength={MAX_POST_CONTENT_LENGTH}
          busy={posting}
          photoURL={wallPicture(user.photoURL ?? null)}
          initials={wallInitials(user.displayName ?? '')}
          onSubmit={(text) => post(text)}
          onGif={(url, text) => post(text, url)}
        />
      </div>
    </div>
  );
}

// The panel's feed, oldest at the top and newest at the bottom, with day separators, the floating
// day label, the count of newer items below and the "new comments" marks.
import { ChevronDown } from 'lucide-react';
import {
  forwardRef,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
} from 'react';

import type { FeedItem } from '../services/wallModel';
import { dayKey, daySeparator } from '../services/wallTime';
import { FeedItemCard } from './FeedItemCard';

const NEAR_BOTTOM = 80;
const LABEL_FROM_BOTTOM = 100;
const LABEL_HIDE_MS = 2000;

export interface WallFeedHandle {
  scrollToBottom: (smooth?: boolean) => void;
  scrollToDay: (key: string) => void;
}

interface WallFeedListProps {
  /** Newest first, as the feed holds them. */
  items: FeedItem[];
  getUnseenCount: (id: string, count: number) => number;
  onOpenThread: (item: FeedItem) => void;
  /** Set just before the member's own post arrives: the feed then follows it down. */
  justPosted: React.RefObject<boolean>;
  hasMore: boolean;
  onLoadMore: () => void;
}

export const WallFeedList = forwardRef<WallFeedHandle, WallFeedListProps>(function WallFeedList(
  { items, getUnseenCount, onOpenThread, justPosted, hasMore, onLoadMore },
  handle,
) {
  const scroller = useRef<HTMLDivElement>(null);
  const [newCount, setNewCount] = useState(0);
  const [floating, setFloating] = useState<string | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const newest = useRef<string | null>(null);
  const known = useRef<Set<string>>(new Set());
  const atBottom = useRef(true);
  const ordered = [...items].reverse();

  const scrollToBottom = useCallback((smooth = false) => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTo({ top: element.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
    atBottom.current = true;
    setNewCount(0);
  }, []);

  useImperativeHandle(handle, () => ({
    scrollToBottom,
    scrollToDay: (key: string) => {
      const separator = scroller.current?.querySelector<HTMLElement>(`[data-day="${key}"]`);
      separator?.scrollIntoView({ behavior: 'smooth', block: 'start' });
    },
  }));

  // First load: to the bottom. Newer items: follow them when at the bottom or just posted,
  // else count them in the bar.
  useLayoutEffect(() => {
    const element = scroller.current;
    const top = items[0]?.data.id ?? null;
    if (!element || top === null) return;
    if (newest.current === null) {
      newest.current = top;
      items.forEach((item) => known.current.add(item.data.id));
      element.scrollTop = element.scrollHeight;
      return;
    }
    if (top === newest.current) return;
    const arrived = items.filter((item) => !known.current.has(item.data.id));
    items.forEach((item) => known.current.add(item.data.id));
    newest.current = top;
    // Where the member was before these items grew the list.
    if (justPosted.current || atBottom.current) {
      justPosted.current = false;
      element.scrollTop = element.scrollHeight;
      setNewCount(0);
    } else if (arrived.length > 0) {
      setNewCount((count) => count + arrived.length);
    }
  }, [items, justPosted]);

  useEffect(
    () => () => {
      if (hideTimer.current) clearTimeout(hideTimer.current);
    },
    [],
  );

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    const distance = element.scrollHeight - element.clientHeight - element.scrollTop;
    atBottom.current = distance <= NEAR_BOTTOM;
    if (atBottom.current) setNewCount(0);
    if (distance > LABEL_FROM_BOTTOM) {
      const separators = [...element.querySelectorAll<HTMLElement>('[data-day]')];
      const edge = element.scrollTop + 60;
      const above = separators.filter((s) => s.offsetTop <= edge).pop();
      setFloating(above?.dataset.label ?? null);
    } else {
      setFloating(null);
    }
    if (hideTimer.current) clearTimeout(hideTimer.current);
    hideTimer.current = setTimeout(() => setFloating(null), LABEL_HIDE_MS);
  };

  let previousDay: string | null = null;
  return (
    <div className="relative min-h-0 flex-1">
      <div
        ref={scroller}
        onScroll={onScroll}
        className="h-full space-y-2 overflow-y-auto p-3"
        data-testid="wall-feed"
      >
        {hasMore && (
          <button
            type="button"
            onClick={onLoadMore}
            className="mx-auto block rounded-full px-3 py-1 text-xs text-muted-foreground hover:bg-accent"
          >
            Charger plus
          </button>
        )}
        {ordered.map((item) => {
          const key = dayKey(item.data.createdAt);
          const separator = key !== previousDay;
          previousDay = key;
          const label = daySeparator(item.data.createdAt ?? new Date());
          return (
            <div key={item.data.id}>
              {separator && (
                <div
                  data-day={key}
                  data-label={label}
                  className="my-3 flex items-center gap-2 text-[11px] font-semibold text-muted-foreground"
                >
                  <span className="h-px flex-1 bg-border" />
                  <span>{label}</span>
                  <span className="h-px flex-1 bg-border" />
                </div>
              )}
              <FeedItemCard
                item={item}
                unseen={getUnseenCount(item.data.id, item.data.commentCount)}
                onOpenThread={() => onOpenThread(item)}
              />
            </div>
          );
        })}
      </div>
      {floating && (
        <span className="pointer-events-none absolute left-1/2 top-2 -translate-x-1/2 rounded-full bg-popover px-3 py-1 text-xs font-semibold text-popover-foreground shadow-lg">
          {floating}
        </span>
      )}
      {newCount > 0 && (
        <button
          type="button"
          data-testid="new-items-bar"
          onClick={() => scrollToBottom(true)}
          className="absolute bottom-2 left-1/2 flex -translate-x-1/2 items-center gap-1 rounded-full bg-primary px-3 py-1 text-xs font-semibold text-primary-foreground shadow-lg"
        >
          <ChevronDown className="size-3" />
          {`${newCount} nouveau${newCount > 1 ? 'x' : ''} message${newCount > 1 ? 's' : ''}`}
        </button>
      )}
    </div>
  );
});

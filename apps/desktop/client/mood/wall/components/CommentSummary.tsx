// Under each item: who commented, how many, and a pulsing mark of new comments for the members
// taking part in the thread.
import { MessageCircle } from 'lucide-react';

import { useComments } from '../hooks/useComments';
import type { ParentType } from '../services/commentService';
import { plural } from '../services/wallTime';
import { WallAvatar } from './WallAvatar';

interface CommentSummaryProps {
  /** The item's kind: a post (the default) or a gift. */
  parentType?: ParentType;
  itemId: string;
  itemAuthorUid: string | null;
  /** A gift's receiver, who takes part in its thread like its sender. */
  itemReceiverUid?: string | null;
  commentCount: number;
  unseen: number;
  uid: string;
  onOpen: () => void;
}

export function CommentSummary({
  parentType = 'post',
  itemId,
  itemAuthorUid,
  itemReceiverUid = null,
  commentCount,
  unseen,
  uid,
  onOpen,
}: CommentSummaryProps) {
  const { comments } = useComments(parentType, itemId, 3, commentCount > 0);
  if (commentCount <= 0) {
    return (
      <button
        type="button"
        title="Commenter"
        aria-label="Commenter"
        onClick={onOpen}
        className="absolute right-2 top-2 flex size-8 items-center justify-center rounded-full bg-surface text-muted-foreground opacity-0 transition-opacity group-hover:opacity-100 focus:opacity-100 hover:text-foreground"
      >
        <MessageCircle className="size-4" />
      </button>
    );
  }
  const authors: { uid: string; name: string; photoURL: string | null }[] = [];
  for (const comment of comments) {
    if (authors.length < 3 && !authors.some((a) => a.uid === comment.authorUid)) {
      authors.push({
        uid: comment.authorUid,
        name: comment.authorName,
        photoURL: comment.authorPhotoURL,
      });
    }
  }
  const takesPart =
    itemAuthorUid === uid || itemReceiverUid === uid || comments.some((c) => c.authorUid === uid);
  return (
    <button
      type="button"
      onClick={onOpen}
      data-testid="comment-summary"
      className="mt-2 flex items-center gap-2 rounded-lg px-1 py-0.5 text-xs text-muted-foreground hover:bg-accent hover:text-foreground"
    >
      <span className="flex -space-x-2">
        {authors.map((author) => (
          <WallAvatar key={author.uid} name={author.name} photoURL={author.photoURL} size={20} />
        ))}
      </span>
      <span>{plural(commentCount, 'commentaire')}</span>
      {takesPart && unseen > 0 && (
        <span
          data-testid="new-comments"
          className="inline-flex items-center gap-1.5 rounded-full bg-orange-700 px-2 py-0.5 font-semibold text-white"
        >
          {/* The pulse is on a dot beside the text, so the text stays fully readable. */}
          <span aria-hidden className="relative flex size-2">
            <span className="absolute inline-flex size-full animate-ping rounded-full bg-white/70" />
            <span className="relative inline-flex size-2 rounded-full bg-white" />
          </span>
          {`+${unseen} nouveau${unseen > 1 ? 'x' : ''}`}
        </span>
      )}
    </button>
  );
}

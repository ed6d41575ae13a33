// A post's thread: the post kept live, its comments oldest first, and the reply composer.
import { ArrowLeft } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';

import { COLLECTIONS, typedDoc, useLiveDoc, useRequiredAuth } from '../../../core';
import { GiftCard } from '../../../rewards/gifts/components/GiftCard';
import { readGift } from '../../../rewards/gifts/services/giftModel';
import { Composer } from '../../composer/components/Composer';
import { RichText } from '../../composer/components/RichText';
import { useComments } from '../hooks/useComments';
import type { ParentType } from '../services/commentService';
import { MAX_POST_CONTENT_LENGTH, readWallPost, type WallComment } from '../services/wallModel';
import { wallPostsPath } from '../services/wallPostService';
import { commentAge, plural } from '../services/wallTime';
import { ReactionBar } from './ReactionBar';
import { WallAvatar, wallInitials, wallPicture } from './WallAvatar';
import { PostMenu, WallPostCard } from './WallPostCard';

interface ThreadViewProps {
  /** A post's thread (the default) or a gift's. */
  parentType?: ParentType;
  postId: string;
  onBack: () => void;
  markAsSeen: (itemId: string, count: number) => void;
}

export function ThreadView({ parentType = 'post', postId, onBack, markAsSeen }: ThreadViewProps) {
  const { orgId, uid, user } = useRequiredAuth();
  const isGift = parentType === 'gift';
  const ref = useMemo(
    () =>
      typedDoc<Record<string, unknown>>(
        isGift ? COLLECTIONS.gifts(orgId) : wallPostsPath(orgId),
        postId,
      ),
    [orgId, postId, isGift],
  );
  const live = useLiveDoc(ref);
  const post = live.data && !isGift ? readWallPost(postId, live.data) : null;
  const gift = live.data && isGift ? readGift(postId, live.data) : null;
  const thread = useComments(parentType, postId, 20);
  const list = useRef<HTMLDivElement>(null);
  const commentCount = (post ?? gift)?.commentCount ?? 0;

  useEffect(() => {
    if (thread.isLoading) return;
    markAsSeen(postId, Math.max(commentCount, thread.comments.length));
  }, [thread.isLoading, thread.comments.length, commentCount, postId, markAsSeen]);

  useEffect(() => {
    list.current?.scrollTo({ top: list.current.scrollHeight });
  }, [thread.comments]);

  const reply = async (text: string, imageURL?: string) => {
    try {
      await thread.addComment(text, imageURL ?? null);
      markAsSeen(postId, Math.max(commentCount, thread.comments.length) + 1);
    } catch {
      // logged by useComments; the text stays for another try
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="thread-view">
      <header className="flex h-14 shrink-0 items-center gap-2 border-b border-panel-border px-3">
        <button
          type="button"
          aria-label="Retour"
          onClick={onBack}
          className="flex size-8 items-center justify-center rounded-md hover:bg-accent"
        >
          <ArrowLeft className="size-4" />
        </button>
        <h2 className="text-sm font-semibold">Commentaires</h2>
      </header>
      <div ref={list} className="min-h-0 flex-1 space-y-3 overflow-y-auto p-3">
        <p className="text-[10px] font-bold uppercase text-muted-foreground">Post original</p>
        {gift ? (
          <GiftCard gift={gift} unseen={0} onOpenThread={() => {}} inThread />
        ) : post ? (
          <WallPostCard post={post} unseen={0} onOpenThread={() => {}} inThread />
        ) : live.isLoading ? (
          <div className="h-24 animate-pulse rounded-xl bg-surface" />
        ) : (
          <p className="text-sm text-muted-foreground">Ce post a été supprimé.</p>
        )}
        <div className="flex items-center gap-2 text-xs text-muted-foreground">
          <span className="h-px flex-1 bg-border" />
          <span>{plural(Math.max(commentCount, thread.comments.length), 'commentaire')}</span>
          <span className="h-px flex-1 bg-border" />
        </div>
        {thread.isLoading ? (
          <p className="text-sm text-muted-foreground">Chargement...</p>
        ) : thread.comments.length === 0 ? (
          <p className="text-sm text-muted-foreground">Aucun commentaire pour le moment</p>
        ) : (
          thread.comments.map((comment) => (
            <CommentItem
              key={comment.id}
              comment={comment}
              uid={uid}
              onToggle={(emoji) => {
                thread.toggleReaction(comment, emoji).catch(() => {});
              }}
              onEdit={(text) => thread.editComment(comment.id, text)}
              onDelete={() => {
                thread
                  .removeComment(comment.id)
                  .catch((error: unknown) => console.error('Delete comment failed:', error));
              }}
            />
          ))
        )}
      </div>
      <Composer
        placeholder="Repondre..."
        maxLength={MAX_POST_CONTENT_LENGTH}
        busy={thread.isSubmitting}
        photoURL={wallPicture(user.photoURL ?? null)}
        initials={wallInitials(user.displayName ?? '')}
        onSubmit={(text) => reply(text)}
        onGif={(url) => reply('', url)}
      />
    </div>
  );
}

function CommentItem({
  comment,
  uid,
  onToggle,
  onEdit,
  onDelete,
}: {
  comment: WallComment;
  uid: string;
  onToggle: (emoji: string) => void;
  onEdit: (text: string) => Promise<void>;
  onDelete: () => void;
}) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(comment.content);
  const [saving, setSaving] = useState(false);
  const picture = wallPicture(comment.imageURL);
  const save = async () => {
    setSaving(true);
    try {
      await onEdit(text);
      setEditing(false);
    } catch (error) {
      console.error('Edit comment failed:', error);
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="flex min-w-0 gap-2" data-testid="wall-comment">
      <WallAvatar name={comment.authorName} photoURL={comment.authorPhotoURL} size={28} />
      <div className="min-w-0 flex-1 rounded-xl bg-surface px-3 py-2">
        <div className="flex items-center gap-2">
          <p className="min-w-0 flex-1 truncate text-xs font-semibold">
            {comment.authorName}
            <span className="ml-2 font-normal text-muted-foreground">
              {commentAge(comment.createdAt)}
            </span>
          </p>
          {comment.authorUid === uid && !editing && (
            <PostMenu
              onEdit={() => {
                setText(comment.content);
                setEditing(true);
              }}
              onDelete={onDelete}
            />
          )}
        </div>
        {editing ? (
          <div className="mt-1 space-y-1">
            <textarea
              rows={2}
              value={text}
              aria-label="Modifier le commentaire"
              onChange={(event) => setText(event.target.value.slice(0, MAX_POST_CONTENT_LENGTH))}
              className="w-full resize-none rounded-md border border-input bg-background px-2 py-1 text-sm outline-none focus:ring-2 focus:ring-ring"
            />
            <div className="flex gap-2 text-xs">
              <button
                type="button"
                disabled={saving || !text.trim()}
                onClick={() => void save()}
                className="rounded-md bg-primary px-2 py-0.5 font-semibold text-primary-foreground disabled:opacity-50"
              >
                {saving ? '...' : 'OK'}
              </button>
              <button
                type="button"
                onClick={() => setEditing(false)}
                className="rounded-md px-2 py-0.5 hover:bg-accent"
              >
                Annuler
              </button>
            </div>
          </div>
        ) : (
          comment.content && <RichText text={comment.content} />
        )}
        {picture && (
          <img
            src={picture}
            alt=""
            loading="lazy"
            referrerPolicy="no-referrer"
            className="mt-1 max-h-48 max-w-full rounded-lg"
          />
        )}
        <ReactionBar
          reactions={comment.reactions}
          counts={comment.reactionCounts}
          uid={uid}
          onToggle={onToggle}
        />
      </div>
    </div>
  );
}

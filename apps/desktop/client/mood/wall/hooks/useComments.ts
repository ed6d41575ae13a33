// One item's comments, live, with the member's actions on them.
import { useCallback, useEffect, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import {
  addCommentReaction,
  createComment,
  deleteComment,
  hasUserReactedToComment,
  removeCommentReaction,
  subscribeToComments,
  updateComment,
  type ParentType,
} from '../services/commentService';
import type { WallComment } from '../services/wallModel';

export interface CommentsState {
  comments: WallComment[];
  isLoading: boolean;
  error: Error | null;
  addComment: (text: string, imageURL?: string | null) => Promise<void>;
  editComment: (commentId: string, text: string) => Promise<void>;
  removeComment: (commentId: string) => Promise<void>;
  toggleReaction: (comment: WallComment, emoji: string) => Promise<void>;
  hasReacted: (comment: WallComment, emoji: string) => boolean;
  isSubmitting: boolean;
}

const NO_COMMENTS: WallComment[] = [];

export function useComments(
  parentType: ParentType,
  parentId: string,
  maxResults = 20,
  enabled = true,
): CommentsState {
  const { orgId, uid, user } = useRequiredAuth();
  const [comments, setComments] = useState<WallComment[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<Error | null>(null);
  const [isSubmitting, setIsSubmitting] = useState(false);

  useEffect(() => {
    if (!enabled) return undefined;
    return subscribeToComments(
      orgId,
      parentType,
      parentId,
      (next) => {
        setComments(next);
        setLoaded(true);
      },
      (failure) => {
        console.error('Error subscribing to comments:', failure);
        setError(failure);
        setLoaded(true);
      },
      maxResults,
    );
  }, [orgId, parentType, parentId, maxResults, enabled]);

  const addComment = useCallback(
    async (text: string, imageURL?: string | null) => {
      setIsSubmitting(true);
      try {
        await createComment(orgId, {
          parentType,
          parentId,
          authorUid: uid,
          authorName: user.displayName ?? 'Utilisateur',
          authorPhotoURL: user.photoURL ?? null,
          content: text,
          imageURL: imageURL ?? null,
        });
      } catch (failure) {
        console.error('Error adding comment:', failure);
        throw failure;
      } finally {
        setIsSubmitting(false);
      }
    },
    [orgId, parentType, parentId, uid, user.displayName, user.photoURL],
  );

  const editComment = useCallback(
    async (commentId: string, text: string) => {
      try {
        await updateComment(orgId, parentType, parentId, commentId, text);
      } catch (failure) {
        console.error('Error editing comment:', failure);
        throw failure;
      }
    },
    [orgId, parentType, parentId],
  );

  const removeComment = useCallback(
    async (commentId: string) => {
      try {
        await deleteComment(orgId, parentType, parentId, commentId);
      } catch (failure) {
        console.error('Error deleting comment:', failure);
        throw failure;
      }
    },
    [orgId, parentType, parentId],
  );

  const hasReacted = useCallback(
    (comment: WallComment, emoji: string) => hasUserReactedToComment(comment, emoji, uid),
    [uid],
  );

  const toggleReaction = useCallback(
    async (comment: WallComment, emoji: string) => {
      const write = hasUserReactedToComment(comment, emoji, uid)
        ? removeCommentReaction
        : addCommentReaction;
      try {
        await write(orgId, parentType, parentId, comment.id, emoji, uid);
      } catch (failure) {
        console.error('Error toggling comment reaction:', failure);
        throw failure;
      }
    },
    [orgId, parentType, parentId, uid],
  );

  return {
    comments: enabled ? comments : NO_COMMENTS,
    isLoading: enabled && !loaded,
    error,
    addComment,
    editComment,
    removeComment,
    toggleReaction,
    hasReacted,
    isSubmitting,
  };
}

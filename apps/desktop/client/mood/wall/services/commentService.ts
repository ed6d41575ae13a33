// Comments of a wall item. The item's comment count is the backend's: it follows creations and
// deletions by itself, so the client writes the comment only.
import {
  deleteDoc,
  doc,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
} from '@quorvel/backend-client';

import { FirestoreServiceError, typedCollection, typedDoc, type OrgId } from '../../../core';
import { MAX_POST_CONTENT_LENGTH, readWallComment, type WallComment } from './wallModel';
import { MAX_PAGE, wallPostsPath, writeReaction } from './wallPostService';

export type ParentType = 'post' | 'gift';

export const commentsPath = (orgId: OrgId, parentType: ParentType, parentId: string) =>
  parentType === 'gift'
    ? `orgs/${orgId}/gifts/${parentId}/comments`
    : `${wallPostsPath(orgId)}/${parentId}/comments`;

const invalid = (message: string, path: string) =>
  new FirestoreServiceError(message, 'invalid-argument', path);

/** The oldest comments first, live; at most min(size, 50). */
export function subscribeToComments(
  orgId: OrgId,
  parentType: ParentType,
  parentId: string,
  onComments: (comments: WallComment[]) => void,
  onError: (error: Error) => void,
  size = 20,
): () => void {
  const comments = query(
    typedCollection<Record<string, unknown>>(commentsPath(orgId, parentType, parentId)),
    orderBy('createdAt', 'asc'),
    limit(Math.max(1, Math.min(size, MAX_PAGE))),
  );
  return onSnapshot(
    comments,
    (snapshot) => onComments(snapshot.docs.map((d) => readWallComment(d.id, d.data()))),
    onError,
  );
}

export interface CreateCommentInput {
  parentType: ParentType;
  parentId: string;
  authorUid: string;
  authorName: string;
  authorPhotoURL: string | null;
  content: string;
  imageURL?: string | null;
}

export async function createComment(orgId: OrgId, input: CreateCommentInput): Promise<string> {
  const path = commentsPath(orgId, input.parentType, input.parentId);
  const content = input.content.trim();
  if (!content && !input.imageURL) {
    throw invalid('Le commentaire doit contenir du texte ou une image', path);
  }
  if (content.length > MAX_POST_CONTENT_LENGTH) {
    throw invalid('Le commentaire ne peut pas depasser 140 caracteres', path);
  }
  const ref = doc(typedCollection(path));
  const data: Record<string, unknown> = {
    id: ref.id,
    orgId,
    parentType: input.parentType,
    parentId: input.parentId,
    authorUid: input.authorUid,
    authorName: input.authorName || 'Utilisateur',
    authorPhotoURL: input.authorPhotoURL ?? null,
    content,
    reactions: {},
    reactionCounts: {},
    createdAt: serverTimestamp(),
  };
  if (input.imageURL) data.imageURL = input.imageURL;
  await setDoc(ref, data);
  return ref.id;
}

export async function updateComment(
  orgId: OrgId,
  parentType: ParentType,
  parentId: string,
  commentId: string,
  content: string,
) {
  const path = commentsPath(orgId, parentType, parentId);
  const trimmed = content.trim();
  if (!trimmed) throw invalid('Le commentaire ne peut pas etre vide', path);
  if (trimmed.length > MAX_POST_CONTENT_LENGTH) {
    throw invalid('Le commentaire ne peut pas depasser 140 caracteres', path);
  }
  await updateDoc(typedDoc(path, commentId), { content: trimmed, updatedAt: serverTimestamp() });
}

export async function deleteComment(
  orgId: OrgId,
  parentType: ParentType,
  parentId: string,
  commentId: string,
) {
  await deleteDoc(typedDoc(commentsPath(orgId, parentType, parentId), commentId));
}

export const addCommentReaction = (
  orgId: OrgId,
  parentType: ParentType,
  parentId: string,
  commentId: string,
  emoji: string,
  uid: string,
) => writeReaction(`${commentsPath(orgId, parentType, parentId)}/${commentId}`, emoji, uid, true);

export const removeCommentReaction = (
  orgId: OrgId,
  parentType: ParentType,
  parentId: string,
  commentId: string,
  emoji: string,
  uid: string,
) => writeReaction(`${commentsPath(orgId, parentType, parentId)}/${commentId}`, emoji, uid, false);

/** Whether the member reacted with the emoji, from the comment as last read. */
export const hasUserReactedToComment = (comment: WallComment, emoji: string, uid: string) =>
  comment.reactions[emoji]?.includes(uid) ?? false;

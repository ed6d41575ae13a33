// Wall posts in the backend. Counts are the backend's: a reaction writes the member's uid into
// the emoji's list with the matching ±1, and the backend keeps comment counts itself.
import {
  arrayRemove,
  arrayUnion,
  deleteDoc,
  doc,
  FieldPath,
  increment,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
} from '@quorvel/backend-client';

import { FirestoreServiceError, typedCollection, typedDoc, type OrgId } from '../../../core';
import { MAX_POST_CONTENT_LENGTH, readWallPost, type WallPost } from './wallModel';

/** No query asks for more than this many documents. */
export const MAX_PAGE = 50;

export const wallPostsPath = (orgId: OrgId) => `orgs/${orgId}/wallPosts`;

const invalid = (message: string, path: string) =>
  new FirestoreServiceError(message, 'invalid-argument', path);

/** The newest posts, live, newest first; at most min(size, 50). */
export function subscribeToWallPosts(
  orgId: OrgId,
  onPosts: (posts: WallPost[]) => void,
  onError: (error: Error) => void,
  size = 20,
): () => void {
  const posts = query(
    typedCollection<Record<string, unknown>>(wallPostsPath(orgId)),
    orderBy('createdAt', 'desc'),
    limit(Math.max(1, Math.min(size, MAX_PAGE))),
  );
  return onSnapshot(
    posts,
    (snapshot) => onPosts(snapshot.docs.map((d) => readWallPost(d.id, d.data()))),
    onError,
  );
}

/** The feed grows by pages of 50 when the member asks for more, up to this many posts. */
export const MAX_FEED_POSTS = 500;

/**
 * The feed's posts, live, newest first: `pages` pages of 50. One growing query keeps every post
 * it shows live, with no gap or overlap between pages when new posts arrive.
 */
export function subscribeToWallFeed(
  orgId: OrgId,
  pages: number,
  onPosts: (posts: WallPost[]) => void,
  onError: (error: Error) => void,
): () => void {
  const size = Math.min(MAX_FEED_POSTS, Math.max(1, pages) * MAX_PAGE);
  const posts = query(
    typedCollection<Record<string, unknown>>(wallPostsPath(orgId)),
    orderBy('createdAt', 'desc'),
    limit(size),
  );
  return onSnapshot(
    posts,
    (snapshot) => onPosts(snapshot.docs.map((d) => readWallPost(d.id, d.data()))),
    onError,
  );
}

export interface CreateUserPostInput {
  authorUid: string;
  authorName: string;
  authorPhotoURL: string | null;
  content: string;
  imageURL?: string | null;
  imagePath?: string | null;
  imageWidth?: number;
  imageHeight?: number;
}

/** Writes the member's post; returns its id. */
export async function createUserPost(orgId: OrgId, input: CreateUserPostInput): Promise<string> {
  const path = wallPostsPath(orgId);
  const content = input.content.trim();
  const imageURL = input.imageURL ?? null;
  if (!content && !imageURL) throw invalid('Le post doit contenir du texte ou une image', path);
  if (content.length > MAX_POST_CONTENT_LENGTH) {
    throw invalid('Le contenu ne peut pas depasser 140 caracteres', path);
  }
  const ref = doc(typedCollection(path));
  const data: Record<string, unknown> = {
    id: ref.id,
    orgId,
    type: 'user_post',
    authorUid: input.authorUid,
    authorName: input.authorName || 'Anonyme',
    authorPhotoURL: input.authorPhotoURL ?? null,
    content,
    imageURL,
    imagePath: input.imagePath ?? null,
    reactions: {},
    reactionCounts: {},
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  };
  if (input.imageWidth) data.imageWidth = input.imageWidth;
  if (input.imageHeight) data.imageHeight = input.imageHeight;
  await setDoc(ref, data);
  return ref.id;
}

export async function updateUserPost(orgId: OrgId, postId: string, content: string) {
  const path = `${wallPostsPath(orgId)}/${postId}`;
  const trimmed = content.trim();
  if (!trimmed) throw invalid('Le contenu du post ne peut pas etre vide', path);
  if (trimmed.length > MAX_POST_CONTENT_LENGTH) {
    throw invalid('Le contenu ne peut pas depasser 140 caracteres', path);
  }
  await updateDoc(typedDoc(wallPostsPath(orgId), postId), {
    content: trimmed,
    updatedAt: serverTimestamp(),
  });
}

/** Deletes the post; the backend removes its comments. */
export async function deleteUserPost(orgId: OrgId, postId: string) {
  await deleteDoc(typedDoc(wallPostsPath(orgId), postId));
}

/** The reaction toggle of any item document (post, comment): one emoji, the member's uid. */
export async function writeReaction(path: string, emoji: string, uid: string, add: boolean) {
  const [collectionPath, id] = [
    path.slice(0, path.lastIndexOf('/')),
    path.slice(path.lastIndexOf('/') + 1),
  ];
  await updateDoc(
    typedDoc(collectionPath, id),
    new FieldPath('reactions', emoji),
    add ? arrayUnion(uid) : arrayRemove(uid),
    new FieldPath('reactionCounts', emoji),
    increment(add ? 1 : -1),
  );
}

export const addWallPostReaction = (orgId: OrgId, postId: string, emoji: string, uid: string) =>
  writeReaction(`${wallPostsPath(orgId)}/${postId}`, emoji, uid, true);
export const removeWallPostReaction = (orgId: OrgId, postId: string, emoji: string, uid: string) =>
  writeReaction(`${wallPostsPath(orgId)}/${postId}`, emoji, uid, false);

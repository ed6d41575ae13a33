import {
  getDoc,
  getDocs,
  getDownloadURL,
  onSnapshot,
  ref,
  serverTimestamp,
  updateDoc,
  uploadBytes,
} from '@quorvel/backend-client';

import { COLLECTIONS } from '../../backend/collections';
import { FirestoreServiceError } from '../../backend/errors';
import { asUserId, type OrgId, type UserId } from '../../backend/ids';
import { storage } from '../../backend/instances';
import { typedCollection, typedDoc } from '../../backend/refs';
import type { MemberProfile } from '../types';

export const profileRef = (orgId: OrgId, uid: UserId) =>
  typedDoc<Omit<MemberProfile, 'id'>>(COLLECTIONS.users(orgId), uid);

export const PSEUDO_MIN = 3;
export const PSEUDO_MAX = 50;
export const PSEUDO_LENGTH_MESSAGE = 'Le pseudo doit faire entre 3 et 50 caractères';

/** Reads a member's profile once; fails with `not-found` when it does not exist. */
export async function getUser(orgId: OrgId, uid: UserId): Promise<MemberProfile> {
  const ref = profileRef(orgId, uid);
  const snapshot = await getDoc(ref);
  if (!snapshot.exists()) {
    throw new FirestoreServiceError('User not found in organization', 'not-found', ref.path);
  }
  return { ...snapshot.data()!, id: asUserId(snapshot.id) };
}

/** A member's profile, live: null while it does not exist. */
export function subscribeToUser(
  orgId: OrgId,
  uid: UserId,
  onProfile: (profile: MemberProfile | null) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    profileRef(orgId, uid),
    (snapshot) => {
      const data = snapshot.data();
      onProfile(data ? { ...data, id: asUserId(snapshot.id) } : null);
    },
    onError,
  );
}

/** Every profile of the organisation, once (active or not). */
export async function listOrgUsers(orgId: OrgId): Promise<MemberProfile[]> {
  const snapshot = await getDocs(
    typedCollection<Omit<MemberProfile, 'id'>>(COLLECTIONS.users(orgId)),
  );
  return snapshot.docs.map((doc) => ({ ...doc.data(), id: asUserId(doc.id) }));
}

/** Records that the member has seen the introduction `key`. */
export async function markFeatureSeen(orgId: OrgId, uid: UserId, key: string): Promise<void> {
  await updateDoc(profileRef(orgId, uid), {
    [`featuresSeen.${key}`]: true,
    updatedAt: serverTimestamp(),
  });
}

/** Saves the pseudonym, trimmed; refused before any write when not 3 to 50 characters. */
export async function updateUserPseudo(orgId: OrgId, uid: UserId, pseudo: string): Promise<void> {
  const ref = profileRef(orgId, uid);
  const trimmed = pseudo.trim();
  const length = [...trimmed].length;
  if (length < PSEUDO_MIN || length > PSEUDO_MAX) {
    throw new FirestoreServiceError(PSEUDO_LENGTH_MESSAGE, 'invalid-argument', ref.path);
  }
  await updateDoc(ref, { pseudo: trimmed, updatedAt: serverTimestamp() });
}

/** Saves the picture's address and stored path; null for both removes the picture. */
export async function updateUserPhoto(
  orgId: OrgId,
  uid: UserId,
  photoURL: string | null,
  photoPath: string | null,
): Promise<void> {
  await updateDoc(profileRef(orgId, uid), { photoURL, photoPath, updatedAt: serverTimestamp() });
}

/** The text after the file name's last ".", or "jpg" without one. */
export function avatarExtension(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const extension = dot === -1 ? '' : fileName.slice(dot + 1);
  return extension === '' ? 'jpg' : extension;
}

export const avatarPath = (orgId: OrgId, uid: UserId, fileName: string, now = Date.now()) =>
  `orgs/${orgId}/users/${uid}/avatar/avatar_${now}.${avatarExtension(fileName)}`;

/** Stores the picture file and saves it as the member's picture. */
export async function uploadUserAvatar(orgId: OrgId, uid: UserId, file: File): Promise<string> {
  const path = avatarPath(orgId, uid, file.name);
  const stored = ref(storage, path);
  await uploadBytes(stored, file, {
    contentType: file.type,
    cacheControl: 'public, max-age=31536000',
  });
  const url = await getDownloadURL(stored);
  await updateUserPhoto(orgId, uid, url, path);
  return url;
}

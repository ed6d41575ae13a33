import { getDoc, updateDoc } from '@quorvel/backend-client';

import { COLLECTIONS } from '../../backend/collections';
import { FirestoreServiceError } from '../../backend/errors';
import { asUserId, type OrgId, type UserId } from '../../backend/ids';
import { typedDoc } from '../../backend/refs';
import type { MemberProfile } from '../types';

export const profileRef = (orgId: OrgId, uid: UserId) =>
  typedDoc<Omit<MemberProfile, 'id'>>(COLLECTIONS.users(orgId), uid);

/** Reads a member's profile once; fails with `not-found` when it does not exist. */
export async function getUser(orgId: OrgId, uid: UserId): Promise<MemberProfile> {
  const ref = profileRef(orgId, uid);
  const snapshot = await getDoc(ref);
  if (!snapshot.exists()) {
    throw new FirestoreServiceError('User not found in organization', 'not-found', ref.path);
  }
  return { ...snapshot.data()!, id: asUserId(snapshot.id) };
}

/** Records that the member has seen the introduction `key`. */
export async function markFeatureSeen(orgId: OrgId, uid: UserId, key: string): Promise<void> {
  await updateDoc(profileRef(orgId, uid), { [`featuresSeen.${key}`]: true });
}

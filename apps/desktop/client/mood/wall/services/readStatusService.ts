// The member's read marks: per wall item, how many comments they have seen.
import { onSnapshot, setDoc } from '@quorvel/backend-client';

import { typedDoc, type OrgId, type UserId } from '../../../core';

const readStatusRef = (orgId: OrgId, uid: UserId) =>
  typedDoc(`orgs/${orgId}/users/${uid}/meta`, 'wallReadStatus');

export type SeenCounts = Record<string, number>;

/** The `seen` map, live; empty when the document is missing. */
export function subscribeToReadStatus(
  orgId: OrgId,
  uid: UserId,
  onSeen: (seen: SeenCounts) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    readStatusRef(orgId, uid),
    (snapshot) => {
      const seen = (snapshot.data() as { seen?: unknown } | undefined)?.seen;
      const out: SeenCounts = {};
      if (seen && typeof seen === 'object') {
        for (const [id, count] of Object.entries(seen as Record<string, unknown>)) {
          if (typeof count === 'number') out[id] = count;
        }
      }
      onSeen(out);
    },
    onError,
  );
}

/** Merges the batch of marks into `seen` in one write. */
export async function writeSeen(orgId: OrgId, uid: UserId, batch: SeenCounts): Promise<void> {
  await setDoc(readStatusRef(orgId, uid), { seen: batch }, { merge: true });
}

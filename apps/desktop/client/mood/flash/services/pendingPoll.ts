// The poll a member is asked to answer now: the newest active one they may answer and have not.
import type { FlashMood } from './flashModel';

export interface ServiceLink {
  id: string;
  parentId?: string | null;
}

/** The chosen services and every active service below them, to any depth. */
export function expandServices(chosen: readonly string[], active: readonly ServiceLink[]) {
  const expanded = new Set(chosen);
  const pending = [...chosen];
  while (pending.length > 0) {
    const parent = pending.pop();
    for (const service of active) {
      if (service.parentId === parent && !expanded.has(service.id)) {
        expanded.add(service.id);
        pending.push(service.id);
      }
    }
  }
  return expanded;
}

/** Whether the member is asked: not the creator, and in the audience through `serviceIds`. */
export function isAskedOf(
  poll: FlashMood,
  uid: string,
  serviceIds: readonly string[],
  activeServices: readonly ServiceLink[],
): boolean {
  if (poll.createdBy === uid) return false;
  if (poll.audienceType !== 'services' || poll.audienceServiceIds.length === 0) return true;
  const audience = expandServices(poll.audienceServiceIds, activeServices);
  return serviceIds.some((id) => audience.has(id));
}

/**
 * The first poll of the active list (newest first) the member is asked and has not answered;
 * null when there is none. `hasAnswered` reads the member's answer document.
 */
export async function findPendingPoll(
  polls: readonly FlashMood[],
  uid: string,
  serviceIds: readonly string[],
  activeServices: readonly ServiceLink[],
  hasAnswered: (pollId: string) => Promise<boolean>,
): Promise<FlashMood | null> {
  for (const poll of polls) {
    if (!isAskedOf(poll, uid, serviceIds, activeServices)) continue;
    if (!(await hasAnswered(poll.id))) return poll;
  }
  return null;
}

/** A member's name and picture, as other members see them. */
export interface MemberName {
  name: string;
  photoURL?: string | null;
}

const NO_NAMES: ReadonlyMap<string, MemberName> = new Map();

/** Names and pictures of the organisation's members, by user id; empty until the directory is built. */
export function useMemberNames(): ReadonlyMap<string, MemberName> {
  return NO_NAMES;
}

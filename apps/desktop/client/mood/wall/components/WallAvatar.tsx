import { Avatar, backendSettings, initialsOf } from '../../../core';
import { pictureHosts } from '../../composer/services/outsideServices';
import { safePicture } from '../../composer/services/richText';

/**
 * A picture shown on the wall: the product's own files, the backend's stored files (members'
 * pictures) or an allowed outside host; anything else is not loaded.
 */
export function wallPicture(url: string | null): string | null {
  const allowed = safePicture(url, pictureHosts());
  if (allowed || !url) return allowed;
  try {
    const parsed = new URL(url);
    return parsed.origin === new URL(backendSettings.backendUrl).origin ? parsed.href : null;
  } catch {
    return null;
  }
}

/** Initials of a name: the first letters of its first two words. */
export function wallInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length > 1) return `${[...words[0]!][0] ?? ''}${[...words[1]!][0] ?? ''}`.toUpperCase();
  return initialsOf(name);
}

export function WallAvatar({
  name,
  photoURL,
  size = 36,
}: {
  name: string;
  photoURL: string | null;
  size?: number;
}) {
  return <Avatar photoURL={wallPicture(photoURL)} initials={wallInitials(name)} size={size} />;
}

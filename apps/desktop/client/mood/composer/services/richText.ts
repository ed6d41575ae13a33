// How a stored text is shown: plain text cut into links, tokens and emoji, and at most one
// attachment. Nothing here produces markup; the view renders each piece as text or as an element
// it builds itself. Links are http(s) only; pictures and players come only from allowed hosts.
import { isAllowedHost } from './outsideServices';

export type Piece =
  | { kind: 'text'; text: string }
  | { kind: 'link'; url: string }
  | { kind: 'game'; id: string; label: string }
  | { kind: 'service'; name: string }
  | { kind: 'person'; name: string };

export type Attachment =
  { kind: 'picture'; url: string } | { kind: 'video'; id: string; embedUrl: string };

const LINK = /https?:\/\/[^\s<]+/g;
const TOKEN = /(?<!\S)(?:#game_([A-Za-z0-9]+)_(\S+)|@service_(\S+)|@(\S+))/gu;
const PICTURE = /\.(gif|png|jpe?g|webp)(\?.*)?$/i;
const YOUTUBE =
  /^https?:\/\/(?:www\.|m\.)?(?:youtube\.com\/(?:watch\?v=|embed\/|shorts\/)|youtu\.be\/)([A-Za-z0-9_-]{11})/i;

/**
 * The text without explicit direction controls (embeddings, overrides, isolates): they can make
 * "gnp.exe" read as "exe.png". Right-to-left writing still shows the right way by itself.
 */
export const withoutDirectionControls = (text: string) =>
  text.replace(/[\u202A-\u202E\u2066-\u2069]/g, '');

/** An http(s) address as the browser would open it, or null. */
export function safeLink(candidate: string): string | null {
  try {
    const url = new URL(candidate);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

/** The text's links (only well-formed http and https addresses), in order. */
export function linksIn(text: string): string[] {
  return [...text.matchAll(LINK)].map((m) => safeLink(m[0])).filter((u): u is string => !!u);
}

const spaces = (token: string) => token.replace(/_/g, ' ');

function tokens(text: string): Piece[] {
  const pieces: Piece[] = [];
  let at = 0;
  for (const match of text.matchAll(TOKEN)) {
    const start = match.index;
    if (start > at) pieces.push({ kind: 'text', text: text.slice(at, start) });
    if (match[1] !== undefined && match[2] !== undefined) {
      pieces.push({ kind: 'game', id: match[1], label: spaces(match[2]) });
    } else if (match[3] !== undefined) {
      pieces.push({ kind: 'service', name: spaces(match[3]) });
    } else {
      pieces.push({ kind: 'person', name: spaces(match[4] ?? '') });
    }
    at = start + match[0].length;
  }
  if (at < text.length) pieces.push({ kind: 'text', text: text.slice(at) });
  return pieces;
}

/** The text cut into pieces: links, then tokens in the text between them. */
export function pieces(text: string): Piece[] {
  const out: Piece[] = [];
  let at = 0;
  for (const match of text.matchAll(LINK)) {
    const start = match.index;
    if (start > at) out.push(...tokens(text.slice(at, start)));
    const url = safeLink(match[0]);
    out.push(url ? { kind: 'link', url } : { kind: 'text', text: match[0] });
    at = start + match[0].length;
  }
  if (at < text.length) out.push(...tokens(text.slice(at)));
  return out;
}

export function youtubeId(url: string): string | null {
  return YOUTUBE.exec(url)?.[1] ?? null;
}

export interface AttachmentRules {
  /** Hosts pictures may load from. */
  pictureHosts: readonly string[];
  /** Host of the video player; empty: no player. */
  videoHost: string;
}

/**
 * The one attachment under a text: the first picture link from an allowed host, else the first
 * video link when a player is set; and the link card, for the first link that is not a video
 * when no video is embedded.
 */
export function attachments(
  links: readonly string[],
  rules: AttachmentRules,
): { attachment: Attachment | null; card: string | null } {
  let attachment: Attachment | null = null;
  const picture = links.find((url) => PICTURE.test(new URL(url).pathname + new URL(url).search));
  if (picture && isAllowedHost(new URL(picture).hostname, rules.pictureHosts)) {
    attachment = { kind: 'picture', url: picture };
  } else if (rules.videoHost) {
    for (const url of links) {
      const id = youtubeId(url);
      if (id) {
        attachment = { kind: 'video', id, embedUrl: `https://${rules.videoHost}/embed/${id}` };
        break;
      }
    }
  }
  const card =
    attachment?.kind === 'video' ? null : (links.find((url) => youtubeId(url) === null) ?? null);
  return { attachment, card };
}

/** A host name as a card shows it: without "www.". */
export const shownHost = (url: string) => new URL(url).hostname.replace(/^www\./, '');

// One emoji: a flag, a keycap, a pictograph shown as emoji, with its modifiers and the further
// pictographs a zero-width joiner ties to it.
const MODIFIERS = '(?:\\p{Emoji_Modifier}|\\uFE0F|[\\u{E0020}-\\u{E007F}])*';
const BASE =
  '(?:\\p{Regional_Indicator}{2}|[#*0-9]\\uFE0F?\\u20E3|\\p{Emoji_Presentation}|\\p{Emoji}\\uFE0F)';
const JOINED = '(?:\\p{Emoji_Presentation}|\\p{Extended_Pictographic}\\uFE0F?)';
export const EMOJI = new RegExp(`${BASE}${MODIFIERS}(?:\\u200D${JOINED}${MODIFIERS})*`, 'gu');

/** Text and emoji runs, so emoji can be drawn larger. */
export function emojiRuns(text: string): { text: string; emoji: boolean }[] {
  const runs: { text: string; emoji: boolean }[] = [];
  let at = 0;
  for (const match of text.matchAll(EMOJI)) {
    if (match.index > at) runs.push({ text: text.slice(at, match.index), emoji: false });
    runs.push({ text: match[0], emoji: true });
    at = match.index + match[0].length;
  }
  if (at < text.length) runs.push({ text: text.slice(at), emoji: false });
  return runs;
}

/** A text made of emoji only (at least one), shown large. */
export function isOnlyEmoji(text: string): boolean {
  const trimmed = text.trim();
  if (!trimmed) return false;
  const rest = trimmed.replace(EMOJI, '').replace(/\s/g, '');
  return rest.length === 0 && trimmed !== rest;
}

/** An address pictures of stored fields (a post's GIF, a league's cover) may be shown from. */
export function safePicture(url: string | null, hosts: readonly string[]): string | null {
  if (!url) return null;
  // The product's own files (demo pictures, logos), served with the pages.
  if (/^\/(?!\/)[A-Za-z0-9/_.-]+$/.test(url)) return url;
  const link = safeLink(url);
  if (!link) return null;
  const parsed = new URL(link);
  return parsed.protocol === 'https:' && isAllowedHost(parsed.hostname, hosts) ? link : null;
}

// Outside services the wall may use, each set by the deployment when the client is built. Without
// a setting the feature stays off: no request leaves for that service and nothing loads from it.
const env = import.meta.env;
const host = (value: string | undefined) => (value ?? '').trim().toLowerCase();

export interface GifService {
  apiKey: string;
  /** Host of the search API, e.g. "api.giphy.com". */
  apiHost: string;
  /** Host the chosen GIFs and their previews are served from, e.g. "media.giphy.com". */
  mediaHost: string;
}

/** The GIF service, or null when the deployment names none (the GIF button is then hidden). */
export const gifService: GifService | null = env.VITE_QUORVEL_GIPHY_API_KEY
  ? {
      apiKey: String(env.VITE_QUORVEL_GIPHY_API_KEY),
      apiHost: host(env.VITE_QUORVEL_GIPHY_API_HOST) || 'api.giphy.com',
      mediaHost: host(env.VITE_QUORVEL_GIPHY_MEDIA_HOST) || 'media.giphy.com',
    }
  : null;

/** Host of the video player, e.g. "www.youtube-nocookie.com"; empty: video links stay links. */
export const videoEmbedHost = host(env.VITE_QUORVEL_VIDEO_EMBED_HOST);

/** Further hosts pictures may be shown from (comma-separated setting). */
const extraPictureHosts = host(env.VITE_QUORVEL_PICTURE_HOSTS)
  .split(',')
  .map((h) => h.trim())
  .filter(Boolean);

/** Hosts pictures may load from: the GIF service's media and what the deployment adds. */
export function pictureHosts(gifs: GifService | null = gifService): string[] {
  return gifs ? [...extraPictureHosts, gifs.mediaHost] : extraPictureHosts;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * Whether a host is one of `hosts`, or a numbered mirror of one ("media2.giphy.com" for
 * "media.giphy.com"), as GIF services spread their files.
 */
export function isAllowedHost(hostname: string, hosts: readonly string[]): boolean {
  const name = hostname.toLowerCase();
  return hosts.some((allowed) => {
    if (name === allowed) return true;
    const dot = allowed.indexOf('.');
    if (dot <= 0) return false;
    const mirror = new RegExp(
      `^${escapeRegExp(allowed.slice(0, dot))}\\d${escapeRegExp(allowed.slice(dot))}$`,
    );
    return mirror.test(name);
  });
}

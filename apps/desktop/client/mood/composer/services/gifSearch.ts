// GIF search through the deployment's GIF service (GIPHY's API).
import type { GifService } from './outsideServices';

export interface GifResult {
  id: string;
  title: string;
  previewUrl: string;
}

/** Trending GIFs for an empty query, else a French search; at most 20. */
export async function searchGifs(
  service: GifService,
  query: string,
  signal?: AbortSignal,
): Promise<GifResult[]> {
  const params = new URLSearchParams({ api_key: service.apiKey, limit: '20' });
  const trimmed = query.trim();
  if (trimmed) {
    params.set('q', trimmed);
    params.set('lang', 'fr');
  }
  const path = trimmed ? '/v1/gifs/search' : '/v1/gifs/trending';
  const answer = await fetch(`https://${service.apiHost}${path}?${params.toString()}`, {
    signal,
    referrerPolicy: 'no-referrer',
    credentials: 'omit',
  });
  if (!answer.ok) throw new Error(`GIF service answered ${answer.status}`);
  const body = (await answer.json()) as { data?: unknown };
  if (!Array.isArray(body.data)) return [];
  return body.data.flatMap((entry: unknown): GifResult[] => {
    const gif = entry as {
      id?: unknown;
      title?: unknown;
      images?: { fixed_width_small?: { url?: unknown } };
    };
    const preview = gif.images?.fixed_width_small?.url;
    if (
      typeof gif.id !== 'string' ||
      !/^[A-Za-z0-9]+$/.test(gif.id) ||
      typeof preview !== 'string'
    ) {
      return [];
    }
    return [
      { id: gif.id, title: typeof gif.title === 'string' ? gif.title : '', previewUrl: preview },
    ];
  });
}

/** The address of the full GIF, on the service's media host. */
export const gifAddress = (service: GifService, id: string) =>
  `https://${service.mediaHost}/media/${id}/giphy.gif`;

// The GIF picker, shown only when the deployment names a GIF service. Previews load only from the
// service's media hosts.
import { useEffect, useRef, useState } from 'react';

import { gifAddress, searchGifs, type GifResult } from '../services/gifSearch';
import { isAllowedHost, type GifService } from '../services/outsideServices';
import { useDismiss } from '../hooks/useDismiss';

const WIDTH = 330;
const HEIGHT = 420;

interface GifPickerProps {
  service: GifService;
  onSelect: (url: string) => void;
  onClose: () => void;
  anchor: HTMLElement | null;
}

function placement(anchor: HTMLElement | null) {
  if (!anchor) return { top: 80, left: 8 };
  const box = anchor.getBoundingClientRect();
  const top = box.top > HEIGHT ? box.top - HEIGHT - 4 : box.bottom + 4;
  const left = Math.min(Math.max(8, box.left), window.innerWidth - WIDTH - 10);
  return { top: Math.max(8, top), left: Math.max(8, left) };
}

export function GifPicker({ service, onSelect, onClose, anchor }: GifPickerProps) {
  const panel = useRef<HTMLDivElement>(null);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<GifResult[] | null>(null);
  const [position] = useState(() => placement(anchor));

  useEffect(() => {
    const controller = new AbortController();
    const timer = setTimeout(
      () => {
        setResults(null);
        searchGifs(service, query, controller.signal).then(setResults, (error: unknown) => {
          if (!controller.signal.aborted) {
            console.error('[GifPicker] search failed:', error);
            setResults([]);
          }
        });
      },
      query.trim() ? 300 : 0,
    );
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [service, query]);

  useDismiss(panel, anchor, onClose);

  const shown = (results ?? []).filter((gif) => {
    try {
      const url = new URL(gif.previewUrl);
      return url.protocol === 'https:' && isAllowedHost(url.hostname, [service.mediaHost]);
    } catch {
      return false;
    }
  });

  return (
    <div
      ref={panel}
      role="dialog"
      aria-label="Choisir un GIF"
      data-testid="gif-picker"
      style={{ top: position.top, left: position.left, width: WIDTH, height: HEIGHT }}
      className="fixed z-50 flex flex-col rounded-xl border border-border bg-popover p-2 text-popover-foreground shadow-xl"
    >
      <input
        autoFocus
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        placeholder="Rechercher un GIF..."
        aria-label="Rechercher un GIF"
        className="mb-2 rounded-lg border border-input bg-background px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-ring"
      />
      <div className="min-h-0 flex-1 overflow-y-auto">
        {results === null ? (
          <p className="p-4 text-center text-sm text-muted-foreground">Chargement...</p>
        ) : shown.length === 0 ? (
          <p className="p-4 text-center text-sm text-muted-foreground">Aucun GIF trouve</p>
        ) : (
          <div className="columns-2 gap-2">
            {shown.map((gif) => (
              <button
                key={gif.id}
                type="button"
                title={gif.title}
                onClick={() => {
                  onSelect(gifAddress(service, gif.id));
                  onClose();
                }}
                className="mb-2 block w-full overflow-hidden rounded-lg hover:ring-2 hover:ring-primary"
              >
                <img
                  src={gif.previewUrl}
                  alt={gif.title}
                  referrerPolicy="no-referrer"
                  className="w-full"
                />
              </button>
            ))}
          </div>
        )}
      </div>
      <p className="pt-1 text-center text-[10px] text-muted-foreground">Powered by GIPHY</p>
    </div>
  );
}

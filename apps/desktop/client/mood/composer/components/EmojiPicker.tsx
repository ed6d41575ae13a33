// The emoji picker (emoji-mart), loaded with its French data on first use: nothing is fetched
// from outside, the emoji are the system's own.
import { useEffect, useRef, useState } from 'react';

import { useTheme } from '../../../core';
import { useDismiss } from '../hooks/useDismiss';

const PICKER_HEIGHT = 435;
const PICKER_WIDTH = 352;

interface EmojiPickerProps {
  /** Receives the emoji's character. */
  onSelect: (emoji: string) => void;
  onClose: () => void;
  /** The element the picker opens against. */
  anchor: HTMLElement | null;
}

async function loadPicker() {
  const [{ Picker }, data, i18n] = await Promise.all([
    import('emoji-mart'),
    import('@emoji-mart/data/sets/15/native.json'),
    import('@emoji-mart/data/i18n/fr.json'),
  ]);
  return { Picker, data: data.default, i18n: i18n.default };
}

/** Below the anchor, or above it when there is room only there; kept inside the window. */
function placement(anchor: HTMLElement | null): { top: number; left: number } {
  if (!anchor) return { top: 80, left: 8 };
  const box = anchor.getBoundingClientRect();
  const below = window.innerHeight - box.bottom;
  const top =
    below < PICKER_HEIGHT && box.top > PICKER_HEIGHT ? box.top - PICKER_HEIGHT - 4 : box.bottom + 4;
  const left = Math.min(Math.max(8, box.left), window.innerWidth - PICKER_WIDTH - 8);
  return { top: Math.max(8, top), left: Math.max(8, left) };
}

export function EmojiPicker({ onSelect, onClose, anchor }: EmojiPickerProps) {
  const host = useRef<HTMLDivElement>(null);
  const [loading, setLoading] = useState(true);
  const { theme } = useTheme();
  const [position] = useState(() => placement(anchor));

  useEffect(() => {
    let cancelled = false;
    let picker: HTMLElement | null = null;
    loadPicker()
      .then(({ Picker, data, i18n }) => {
        if (cancelled || !host.current) return;
        picker = new Picker({
          data,
          i18n,
          locale: 'fr',
          theme: theme === 'light' ? 'light' : 'dark',
          set: 'native',
          previewPosition: 'none',
          skinTonePosition: 'search',
          perLine: 8,
          maxFrequentRows: 2,
          emojiSize: 28,
          emojiButtonSize: 36,
          navPosition: 'bottom',
          searchPosition: 'sticky',
          autoFocus: true,
          onEmojiSelect: (emoji: { native?: string }) => {
            if (emoji.native) onSelect(emoji.native);
            onClose();
          },
        }) as unknown as HTMLElement;
        host.current.appendChild(picker);
        setLoading(false);
      })
      .catch((error: unknown) => {
        console.error('[EmojiPicker] could not load:', error);
        onClose();
      });
    return () => {
      cancelled = true;
      picker?.remove();
    };
    // The picker is built once per opening; its callbacks only close it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useDismiss(host, anchor, onClose);

  return (
    <div
      ref={host}
      role="dialog"
      aria-label="Choisir un emoji"
      data-testid="emoji-picker"
      style={{ top: position.top, left: position.left }}
      className="fixed z-50"
    >
      {loading && (
        <p className="rounded-xl border border-border bg-popover px-4 py-3 text-sm text-popover-foreground shadow-xl">
          Chargement...
        </p>
      )}
    </div>
  );
}

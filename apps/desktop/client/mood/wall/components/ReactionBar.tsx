// Reactions under an item: a chip per emoji in use, who reacted on hover, and a picker for more.
import * as Tooltip from '@radix-ui/react-tooltip';
import { SmilePlus } from 'lucide-react';
import { useState } from 'react';

import { useUserNames } from '../../../core';
import { EmojiPicker } from '../../composer/components/EmojiPicker';
import type { ReactionCounts, Reactions } from '../services/wallModel';

/** Chips shown before the rest fold into "+N": an item never grows past a few lines. */
const SHOWN_CHIPS = 16;

interface ReactionBarProps {
  reactions: Reactions;
  counts: ReactionCounts;
  uid: string;
  onToggle: (emoji: string) => void;
}

/** "Léa, Marc et 3 autres", or "4 personnes" when no name is known. */
export function reactorsLabel(
  uids: readonly string[],
  count: number,
  names: ReadonlyMap<string, string>,
) {
  const known = uids.map((uid) => names.get(uid)).filter((name): name is string => !!name);
  if (known.length === 0) return `${count} personne${count > 1 ? 's' : ''}`;
  const others = count - known.length;
  return others > 0
    ? `${known.join(', ')} et ${others} autre${others > 1 ? 's' : ''}`
    : known.join(', ');
}

export function ReactionBar({ reactions, counts, uid, onToggle }: ReactionBarProps) {
  const names = useUserNames();
  const [picking, setPicking] = useState<HTMLElement | null>(null);
  const [expanded, setExpanded] = useState(false);
  const used = Object.entries(counts).filter(([, count]) => count > 0);
  const shown = expanded ? used : used.slice(0, SHOWN_CHIPS);
  const folded = used.length - shown.length;
  return (
    <div className="mt-2 flex min-w-0 flex-wrap items-center gap-1" data-testid="reaction-bar">
      <Tooltip.Provider delayDuration={200}>
        {shown.map(([emoji, count]) => {
          const mine = reactions[emoji]?.includes(uid) ?? false;
          return (
            <Tooltip.Root key={emoji}>
              <Tooltip.Trigger asChild>
                <button
                  type="button"
                  aria-pressed={mine}
                  aria-label={`${emoji} ${count}`}
                  onClick={() => onToggle(emoji)}
                  className={`flex max-w-[8rem] items-center gap-1 rounded-full border px-2 py-0.5 text-xs tabular-nums ${
                    mine
                      ? 'border-primary bg-primary/15 text-foreground'
                      : 'border-border bg-surface text-foreground hover:bg-accent'
                  }`}
                >
                  <span className="truncate text-sm leading-none">{emoji}</span>
                  <span>{count}</span>
                </button>
              </Tooltip.Trigger>
              <Tooltip.Portal>
                <Tooltip.Content
                  side="top"
                  sideOffset={4}
                  className="z-50 max-w-64 rounded-md bg-popover px-2 py-1 text-xs text-popover-foreground shadow-lg [overflow-wrap:anywhere]"
                >
                  {`${emoji} ${reactorsLabel(reactions[emoji] ?? [], count, names)}`}
                </Tooltip.Content>
              </Tooltip.Portal>
            </Tooltip.Root>
          );
        })}
      </Tooltip.Provider>
      {folded > 0 && (
        <button
          type="button"
          onClick={() => setExpanded(true)}
          className="rounded-full border border-border px-2 py-0.5 text-xs text-muted-foreground hover:bg-accent"
        >
          {`+${folded}`}
        </button>
      )}
      <button
        type="button"
        title="Réagir"
        aria-label="Réagir"
        onClick={(event) => {
          const anchor = event.currentTarget;
          setPicking((open) => (open ? null : anchor));
        }}
        className="flex size-6 items-center justify-center rounded-full text-muted-foreground hover:bg-accent hover:text-foreground"
      >
        <SmilePlus className="size-4" />
      </button>
      {picking && (
        <EmojiPicker
          anchor={picking}
          onSelect={(emoji) => onToggle(emoji)}
          onClose={() => setPicking(null)}
        />
      )}
    </div>
  );
}

// The one composer of the wall: posts, comments and gift messages. It limits the length,
// suggests mentions and game links, and offers the emoji and GIF pickers.
import { AtSign, Film, Hash, Loader2, Send, Smile } from 'lucide-react';
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';

import { Avatar } from '../../../core';
import { useMentionDirectory } from '../hooks/useMentionDirectory';
import { useUpcomingGames } from '../hooks/useUpcomingGames';
import {
  gameLabel,
  gameSuggestions,
  insertToken,
  mentionSuggestions,
  showsCounter,
  tokenOf,
  typedQuery,
  type Suggestion,
  type TypedQuery,
  type UpcomingGame,
} from '../services/composerText';
import { gifService } from '../services/outsideServices';
import { EmojiPicker } from './EmojiPicker';
import { GifPicker } from './GifPicker';

export interface ComposerProps {
  placeholder: string;
  maxLength: number;
  /** Receives the trimmed text. */
  onSubmit: (text: string) => Promise<void> | void;
  /** Receives the GIF's address and the current trimmed text. */
  onGif?: (url: string, text: string) => Promise<void> | void;
  busy?: boolean;
  photoURL?: string | null;
  initials: string;
  /** Only the separating border changes. */
  position?: 'top' | 'bottom';
}

const MIN_HEIGHT = 48;
const MAX_HEIGHT = 96;

export function Composer({
  placeholder,
  maxLength,
  onSubmit,
  onGif,
  busy = false,
  photoURL,
  initials,
  position = 'bottom',
}: ComposerProps) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState<TypedQuery>(null);
  const [highlight, setHighlight] = useState(0);
  const [picker, setPicker] = useState<{ kind: 'emoji' | 'gif'; anchor: HTMLElement } | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  // Where the caret goes once the text it belongs to is rendered.
  const pendingCaret = useRef<number | null>(null);
  const directory = useMentionDirectory();
  const games = useUpcomingGames(open?.kind === 'game');

  const choices: (Suggestion | UpcomingGame)[] = useMemo(() => {
    if (!open) return [];
    return open.kind === 'mention'
      ? mentionSuggestions(open.query, directory.services, directory.members)
      : gameSuggestions(open.query, games);
  }, [open, directory, games]);

  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    if (pendingCaret.current !== null) {
      element.focus();
      element.setSelectionRange(pendingCaret.current, pendingCaret.current);
      pendingCaret.current = null;
    }
    element.style.height = 'auto';
    element.style.height = `${Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, element.scrollHeight))}px`;
  }, [text]);

  const change = (next: string) => {
    const cut = next.slice(0, maxLength);
    setText(cut);
    setOpen(typedQuery(cut));
    setHighlight(0);
  };

  const focusAt = (caret: number) => {
    pendingCaret.current = caret;
  };

  const pick = (choice: Suggestion | UpcomingGame) => {
    const caret = area.current?.selectionStart ?? text.length;
    const mark = 'kind' in choice ? '@' : '#';
    const next = insertToken(text, caret, mark, tokenOf(choice), maxLength);
    setText(next.text);
    setOpen(null);
    focusAt(next.caret);
  };

  const trimmed = text.trim();
  const canSend = trimmed.length > 0 && !busy && text.length <= maxLength;

  const send = async () => {
    if (!canSend) return;
    setOpen(null);
    await onSubmit(trimmed);
    setText('');
    setPicker(null);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (open && choices.length > 0) {
      if (event.key === 'ArrowDown') {
        event.preventDefault();
        setHighlight((h) => Math.min(h + 1, choices.length - 1));
        return;
      }
      if (event.key === 'ArrowUp') {
        event.preventDefault();
        setHighlight((h) => Math.max(h - 1, 0));
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        const choice = choices[highlight];
        if (choice) pick(choice);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        setOpen(null);
        return;
      }
    }
    if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void send();
    }
  };

  const append = (mark: string) => {
    const next = (text + mark).slice(0, maxLength);
    setText(next);
    setOpen(typedQuery(next));
    setHighlight(0);
    focusAt(next.length);
  };

  const addEmoji = (emoji: string) => {
    if (text.length + emoji.length > maxLength) return;
    const next = text + emoji;
    setText(next);
    focusAt(next.length);
  };

  const closePicker = useCallback(() => setPicker(null), []);

  const chooseGif = async (url: string) => {
    setPicker(null);
    const current = trimmed;
    setText('');
    await onGif?.(url, current);
  };

  const counter = showsCounter(text.length, maxLength);
  return (
    <div
      className={`relative bg-panel px-3 py-2 ${position === 'bottom' ? 'border-t' : 'border-b'} border-panel-border`}
      data-testid="composer"
    >
      {open && choices.length > 0 && (
        <SuggestionList
          choices={choices}
          highlight={highlight}
          onHover={setHighlight}
          onPick={pick}
        />
      )}
      <div className="flex items-start gap-2">
        <Avatar photoURL={photoURL} initials={initials} size={32} className="mt-1" />
        <textarea
          ref={area}
          value={text}
          disabled={busy}
          rows={2}
          placeholder={placeholder}
          aria-label={placeholder}
          onChange={(event) => change(event.target.value)}
          onKeyDown={onKeyDown}
          className="min-h-12 min-w-0 flex-1 resize-none rounded-xl border border-input bg-background px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-ring disabled:opacity-60"
        />
        <button
          type="button"
          title="Envoyer (Cmd+Enter)"
          aria-label="Envoyer"
          disabled={!canSend}
          onClick={() => void send()}
          style={trimmed ? { backgroundColor: '#F97316' } : undefined}
          className="mt-1 flex size-9 shrink-0 items-center justify-center rounded-full bg-surface text-white disabled:cursor-not-allowed disabled:opacity-50"
        >
          {busy ? <Loader2 className="size-4 animate-spin" /> : <Send className="size-4" />}
        </button>
      </div>
      <div className="mt-1 flex items-center gap-1 pl-10 text-muted-foreground">
        <ToolButton
          title="Emoji"
          onClick={(anchor) =>
            setPicker((p) => (p?.kind === 'emoji' ? null : { kind: 'emoji', anchor }))
          }
        >
          <Smile className="size-4" />
        </ToolButton>
        {gifService && onGif && (
          <ToolButton
            title="GIF"
            onClick={(anchor) =>
              setPicker((p) => (p?.kind === 'gif' ? null : { kind: 'gif', anchor }))
            }
          >
            <Film className="size-4" />
          </ToolButton>
        )}
        <ToolButton title="Mentionner @" onClick={() => append('@')}>
          <AtSign className="size-4" />
        </ToolButton>
        <ToolButton title="Lien jeu #" onClick={() => append('#')}>
          <Hash className="size-4" />
        </ToolButton>
        {counter && (
          <span
            data-testid="composer-counter"
            className={`ml-auto text-xs tabular-nums ${text.length >= maxLength ? 'font-semibold text-red-500' : ''}`}
          >
            {`${text.length}/${maxLength}`}
          </span>
        )}
      </div>
      {picker?.kind === 'emoji' && (
        <EmojiPicker onSelect={addEmoji} onClose={closePicker} anchor={picker.anchor} />
      )}
      {picker?.kind === 'gif' && gifService && (
        <GifPicker
          service={gifService}
          onSelect={(url) => void chooseGif(url)}
          onClose={closePicker}
          anchor={picker.anchor}
        />
      )}
    </div>
  );
}

function ToolButton({
  title,
  onClick,
  children,
}: {
  title: string;
  onClick: (anchor: HTMLElement) => void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={(event) => onClick(event.currentTarget)}
      className="flex size-7 items-center justify-center rounded-md hover:bg-accent hover:text-foreground"
    >
      {children}
    </button>
  );
}

function SuggestionList({
  choices,
  highlight,
  onHover,
  onPick,
}: {
  choices: (Suggestion | UpcomingGame)[];
  highlight: number;
  onHover: (index: number) => void;
  onPick: (choice: Suggestion | UpcomingGame) => void;
}) {
  const services = choices.some((c) => 'kind' in c && c.kind === 'service');
  const people = choices.some((c) => 'kind' in c && c.kind === 'person');
  const firstPerson = choices.findIndex((c) => 'kind' in c && c.kind === 'person');
  return (
    <div
      role="listbox"
      aria-label="Suggestions"
      data-testid="composer-suggestions"
      className="absolute inset-x-3 bottom-full z-40 mb-1 max-h-64 overflow-y-auto rounded-xl border border-border bg-popover py-1 text-popover-foreground shadow-xl"
    >
      {services && (
        <p className="px-3 py-1 text-[10px] font-bold uppercase text-muted-foreground">Services</p>
      )}
      {choices.map((choice, index) => (
        <div
          key={
            'kind' in choice
              ? `${choice.kind}-${'uid' in choice ? choice.uid : choice.id}`
              : `game-${choice.id}`
          }
        >
          {people && index === firstPerson && (
            <p className="px-3 py-1 text-[10px] font-bold uppercase text-muted-foreground">
              Personnes
            </p>
          )}
          <div
            role="option"
            aria-selected={index === highlight}
            onMouseEnter={() => onHover(index)}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(choice);
            }}
            style={
              'kind' in choice && choice.kind === 'service'
                ? { paddingLeft: 12 + 16 * choice.depth }
                : undefined
            }
            className={`flex cursor-pointer items-center gap-2 px-3 py-1.5 text-sm ${index === highlight ? 'bg-accent' : ''}`}
          >
            <ChoiceLabel choice={choice} />
          </div>
        </div>
      ))}
    </div>
  );
}

function ChoiceLabel({ choice }: { choice: Suggestion | UpcomingGame }) {
  if (!('kind' in choice)) return <span className="truncate">{gameLabel(choice)}</span>;
  if (choice.kind === 'service') {
    return (
      <>
        <span className="min-w-0 flex-1 truncate">{choice.name}</span>
        <span className="text-xs text-muted-foreground">{`${choice.memberCount} membre${choice.memberCount > 1 ? 's' : ''}`}</span>
      </>
    );
  }
  return (
    <>
      <Avatar
        photoURL={choice.photoURL}
        initials={choice.displayName.slice(0, 2).toUpperCase()}
        size={22}
      />
      <span className="truncate">{choice.displayName}</span>
    </>
  );
}

// The one display of members' texts. Every piece is rendered as React text or as an element built
// here: nothing a member wrote becomes markup, links open only http(s) addresses through the
// opener, and pictures and players load only from the hosts the deployment allows.
import * as HoverCard from '@radix-ui/react-hover-card';
import { useMemo, type ReactNode } from 'react';
import { Link } from 'react-router-dom';

import { Avatar, initialsOf } from '../../../core';
import { useMentionDirectory, type MentionDirectory } from '../hooks/useMentionDirectory';
import { useMonthlyRank } from '../hooks/useMonthlyRank';
import { openLink } from '../services/openLink';
import { pictureHosts, videoEmbedHost } from '../services/outsideServices';
import {
  attachments,
  emojiRuns,
  isOnlyEmoji,
  linksIn,
  pieces,
  shownHost,
  withoutDirectionControls,
  type Piece,
} from '../services/richText';

interface RichTextProps {
  text: string;
  className?: string;
}

export function RichText({ text, className = '' }: RichTextProps) {
  const directory = useMentionDirectory();
  const parts = useMemo(() => pieces(withoutDirectionControls(text)), [text]);
  const { attachment, card } = useMemo(
    () => attachments(linksIn(text), { pictureHosts: pictureHosts(), videoHost: videoEmbedHost }),
    [text],
  );
  const large = isOnlyEmoji(text);
  return (
    <div className={`min-w-0 ${className}`} data-testid="rich-text">
      {/* dir="auto" and isolation keep right-to-left text from turning the card around it. */}
      <p
        dir="auto"
        className={`whitespace-pre-wrap [overflow-wrap:anywhere] [unicode-bidi:isolate] ${large ? 'text-3xl leading-tight' : 'text-sm leading-relaxed'}`}
      >
        {parts.map((piece, index) => (
          <PieceView key={index} piece={piece} directory={directory} large={large} />
        ))}
      </p>
      {attachment?.kind === 'picture' && (
        <img
          src={attachment.url}
          alt="Image partagée"
          loading="lazy"
          referrerPolicy="no-referrer"
          className="mt-2 max-h-60 max-w-full rounded-lg object-contain"
        />
      )}
      {attachment?.kind === 'video' && (
        <div className="mt-2 aspect-video max-h-[200px] w-full overflow-hidden rounded-lg">
          <iframe
            src={attachment.embedUrl}
            title="Vidéo"
            className="h-full max-h-[200px] w-full"
            sandbox="allow-scripts allow-same-origin allow-presentation"
            referrerPolicy="no-referrer"
            allow="encrypted-media; picture-in-picture"
            loading="lazy"
          />
        </div>
      )}
      {card && (
        <a
          href={card}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => {
            event.preventDefault();
            openLink(card);
          }}
          data-testid="link-card"
          className="mt-2 flex min-w-0 items-center gap-2 rounded-lg border border-border bg-surface px-3 py-2 text-xs hover:bg-accent"
        >
          <span className="rounded bg-primary/20 px-1.5 py-0.5 text-[10px] font-bold text-indigo-200 light:text-indigo-800">
            URL
          </span>
          <span className="min-w-0">
            <span className="block truncate font-semibold">{shownHost(card)}</span>
            <span className="block truncate opacity-80">{card}</span>
          </span>
        </a>
      )}
    </div>
  );
}

function PieceView({
  piece,
  directory,
  large,
}: {
  piece: Piece;
  directory: MentionDirectory;
  large: boolean;
}): ReactNode {
  switch (piece.kind) {
    case 'text':
      return <EmojiText text={piece.text} large={large} />;
    case 'link':
      return (
        <a
          href={piece.url}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => {
            event.preventDefault();
            openLink(piece.url);
          }}
          className="text-sky-400 underline underline-offset-2 [overflow-wrap:anywhere] hover:text-sky-300 light:text-sky-700"
        >
          {piece.url}
        </a>
      );
    case 'game':
      return (
        <Link
          to={`/game?id=${encodeURIComponent(piece.id)}`}
          className="rounded bg-orange-400/15 px-1 font-semibold text-orange-300 hover:bg-orange-400/25 light:text-orange-800"
        >
          {piece.label}
        </Link>
      );
    case 'service':
      return <ServiceChip name={piece.name} directory={directory} />;
    case 'person':
      return <PersonChip name={piece.name} directory={directory} />;
  }
}

function EmojiText({ text, large }: { text: string; large: boolean }) {
  if (large) return text;
  return emojiRuns(text).map((run, index) =>
    run.emoji ? (
      <span key={index} className="text-[1.2em] leading-none">
        {run.text}
      </span>
    ) : (
      run.text
    ),
  );
}

const chip = 'rounded px-1 font-semibold [overflow-wrap:anywhere]';

function HoverChip({
  label,
  className,
  width,
  children,
}: {
  label: string;
  className: string;
  width: number;
  children: ReactNode | null;
}) {
  if (!children) return <span className={className}>{label}</span>;
  return (
    <HoverCard.Root openDelay={300} closeDelay={200}>
      <HoverCard.Trigger asChild>
        <span tabIndex={0} className={`${className} cursor-default`}>
          {label}
        </span>
      </HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content
          side="top"
          sideOffset={8}
          collisionPadding={{ left: 8, right: 16 }}
          style={{ width }}
          className="z-50 rounded-xl border border-border bg-popover p-3 text-popover-foreground shadow-xl"
        >
          {children}
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}

function ServiceChip({ name, directory }: { name: string; directory: MentionDirectory }) {
  const count = directory.serviceMembers(name) ?? 0;
  return (
    <HoverChip
      label={`@${name}`}
      className={`${chip} bg-indigo-400/15 text-indigo-300 light:text-indigo-700`}
      width={192}
    >
      <p className="truncate text-sm font-semibold">{name}</p>
      <p className="text-xs text-muted-foreground">{`${count} membre${count > 1 ? 's' : ''}`}</p>
    </HoverChip>
  );
}

function PersonChip({ name, directory }: { name: string; directory: MentionDirectory }) {
  const member = directory.memberNamed(name);
  return (
    <HoverChip
      label={`@${name}`}
      className={`${chip} bg-indigo-400/15 text-indigo-300 light:text-indigo-700`}
      width={256}
    >
      {member && <PersonCard member={member} />}
    </HoverChip>
  );
}

function PersonCard({
  member,
}: {
  member: NonNullable<ReturnType<MentionDirectory['memberNamed']>>;
}) {
  const rank = useMonthlyRank(member.uid);
  const fullName = [member.firstName, member.lastName].filter(Boolean).join(' ');
  return (
    <div className="flex items-center gap-3">
      <Avatar photoURL={member.photoURL} initials={initialsOf(member.displayName)} size={40} />
      <div className="min-w-0">
        <p className="truncate text-sm font-semibold">{member.displayName}</p>
        {fullName && fullName !== member.displayName && (
          <p className="truncate text-xs text-muted-foreground">{fullName}</p>
        )}
        {rank && (
          <>
            {rank.serviceName && <p className="truncate text-xs">{rank.serviceName}</p>}
            <p className="text-xs font-semibold text-amber-300 light:text-amber-800">
              {`N°${rank.rank} au Vodu Ruzur · ${rank.activityScore.toFixed(1)} pts`}
            </p>
          </>
        )}
      </div>
    </div>
  );
}

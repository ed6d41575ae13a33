// One post of the wall, whatever wrote it: a member's post, or the backend's wins and events.
import * as Dialog from '@radix-ui/react-dialog';
import { MoreHorizontal, X } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import { useRequiredAuth } from '../../../core';
import { RichText } from '../../composer/components/RichText';
import { MAX_POST_CONTENT_LENGTH, type WallPost } from '../services/wallModel';
import {
  addWallPostReaction,
  deleteUserPost,
  removeWallPostReaction,
  updateUserPost,
} from '../services/wallPostService';
import { cardAge } from '../services/wallTime';
import { CommentSummary } from './CommentSummary';
import { ReactionBar } from './ReactionBar';
import { WallAvatar, wallPicture } from './WallAvatar';

interface WallPostCardProps {
  post: WallPost;
  unseen: number;
  onOpenThread: () => void;
  /** Hides the comment summary (inside the thread itself). */
  inThread?: boolean;
}

const amount = (value: number | null) => `+${value ?? 0} ɱ`;

export function WallPostCard({ post, unseen, onOpenThread, inThread = false }: WallPostCardProps) {
  const { orgId, uid } = useRequiredAuth();
  const toggle = (emoji: string) => {
    const write = post.reactions[emoji]?.includes(uid)
      ? removeWallPostReaction
      : addWallPostReaction;
    write(orgId, post.id, emoji, uid).catch((error: unknown) =>
      console.error('[WallPostCard] reaction error:', error),
    );
  };
  const body =
    post.type === 'pronostic_cycle_winner' || post.type === 'pronostic_final_winner' ? (
      <PredictionWinner post={post} />
    ) : post.type === 'season_end' ? (
      <SeasonEnd post={post} />
    ) : (
      <MemberPost post={post} />
    );
  return (
    <article
      data-testid="wall-post"
      data-post-id={post.id}
      className={`group relative min-w-0 rounded-xl border border-border bg-card p-3 text-card-foreground ${unseen > 0 && !inThread ? 'border-l-4 border-l-orange-500 bg-orange-500/5' : ''}`}
    >
      {body}
      <ReactionBar
        reactions={post.reactions}
        counts={post.reactionCounts}
        uid={uid}
        onToggle={toggle}
      />
      {!inThread && (
        <CommentSummary
          itemId={post.id}
          itemAuthorUid={post.authorUid}
          commentCount={post.commentCount}
          unseen={unseen}
          uid={uid}
          onOpen={onOpenThread}
        />
      )}
    </article>
  );
}

function Header({ post, children }: { post: WallPost; children?: ReactNode }) {
  return (
    <header className="flex min-w-0 items-center gap-2 pr-8">
      <WallAvatar name={post.authorName} photoURL={post.authorPhotoURL} />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-semibold">{post.authorName}</p>
        <p className="text-xs text-muted-foreground">{cardAge(post.createdAt)}</p>
      </div>
      {children}
    </header>
  );
}

function MemberPost({ post }: { post: WallPost }) {
  const { orgId, uid } = useRequiredAuth();
  const [editing, setEditing] = useState(false);
  const mine = post.type === 'user_post' && post.authorUid === uid;
  const picture = wallPicture(post.imageURL) ?? wallPicture(post.podiumImageUrl);
  return (
    <>
      <Header post={post}>
        {mine && !editing && (
          <PostMenu
            onEdit={() => setEditing(true)}
            onDelete={() => {
              deleteUserPost(orgId, post.id).catch((error: unknown) =>
                console.error('[WallPostCard] delete error:', error),
              );
            }}
          />
        )}
      </Header>
      <div className="mt-2">
        {editing ? (
          <PostEditor post={post} onDone={() => setEditing(false)} />
        ) : (
          post.content && <RichText text={post.content} />
        )}
        <GeneratedDetails post={post} />
        {picture && <Picture url={picture} />}
      </div>
    </>
  );
}

function GeneratedDetails({ post }: { post: WallPost }) {
  switch (post.type) {
    case 'blindtest_win':
    case 'quiz_win':
      return (
        <p className="mt-2 flex flex-wrap items-center gap-2 text-sm">
          <span className="font-semibold">{`🎵 ${post.gameName ?? ''}`}</span>
          <Amount value={post.amountWon} />
        </p>
      );
    case 'challenge_win':
      return (
        <p className="mt-2 flex flex-wrap items-center gap-2 text-sm">
          <span className="font-semibold">{`⚔️ VS ${post.opponentName ?? ''}`}</span>
          <span className="tabular-nums text-muted-foreground">{`(${post.winnerScore ?? 0}-${post.loserScore ?? 0})`}</span>
          <Amount value={post.amountWon} />
        </p>
      );
    case 'event_summary':
      return (
        <div className="mt-2 space-y-1 rounded-lg bg-surface p-3 text-sm">
          <p className="font-semibold">{`🎉 ${post.eventName ?? ''}`}</p>
          <p>{`👥 ${post.participantCount ?? 0} participants`}</p>
          {(post.averageRating ?? 0) > 0 && <p>{`⭐ ${post.averageRating}/5`}</p>}
          {(post.amountWon ?? 0) > 0 && <Amount value={post.amountWon} />}
        </div>
      );
    default:
      return null;
  }
}

function Amount({ value }: { value: number | null }) {
  return (
    <span className="rounded-full bg-amber-400/15 px-2 py-0.5 text-xs font-bold text-amber-300 light:text-amber-800">
      {amount(value)}
    </span>
  );
}

const RANK_MEDALS = ['🥇', '🥈', '🥉'];

function PredictionWinner({ post }: { post: WallPost }) {
  const final = post.type === 'pronostic_final_winner';
  const cover = post.imageKind === 'cover' ? wallPicture(post.imageURL) : null;
  const medal = post.rank && post.rank >= 1 && post.rank <= 3 ? RANK_MEDALS[post.rank - 1] : '🏆';
  const line = final
    ? `Rang ${post.rank ?? '—'} final`
    : post.cycleMode === 'monthly'
      ? 'Gagnant du mois'
      : 'Gagnant de la semaine';
  return (
    <div className="pr-8">
      <p className="text-xs font-bold uppercase text-indigo-300 light:text-indigo-700">
        {final ? 'Compétition terminée' : 'Pronostics sportifs'}
      </p>
      <p className="truncate text-sm font-semibold">{post.leagueName ?? ''}</p>
      <p className="text-xs text-muted-foreground">{cardAge(post.createdAt)}</p>
      {cover && <Picture url={cover} />}
      <div className="mt-2 flex items-center gap-3">
        <WallAvatar
          name={post.leagueName ?? post.authorName}
          photoURL={post.authorPhotoURL}
          size={40}
        />
        <div className="min-w-0">
          <p className="truncate font-semibold">{`${medal} ${post.authorName}`}</p>
          <p className="text-xs text-muted-foreground">{line}</p>
        </div>
        <span className="ml-auto">
          <Amount value={post.amountWon} />
        </span>
      </div>
    </div>
  );
}

function SeasonEnd({ post }: { post: WallPost }) {
  return (
    <div className="pr-8 text-sm">
      <p className="text-2xl">🏆</p>
      <p className="font-bold">Fin de saison !</p>
      <p className="truncate text-muted-foreground">{post.gameName ?? ''}</p>
      <p className="text-xs text-muted-foreground">{cardAge(post.createdAt)}</p>
      {post.topWinner && (
        <p className="mt-2">{`🥇 ${post.topWinner.name} — ${post.topWinner.score} pts`}</p>
      )}
      {post.topTeam && <p>{`🏅 ${post.topTeam.name} — ${post.topTeam.score} pts`}</p>}
      <p className="mt-2 text-muted-foreground">Nouvelle saison en cours, à vous de jouer !</p>
    </div>
  );
}

function Picture({ url }: { url: string }) {
  return (
    <Dialog.Root>
      <Dialog.Trigger asChild>
        <button
          type="button"
          className="mt-2 block max-w-full overflow-hidden rounded-lg"
          aria-label="Agrandir l'image"
        >
          <img
            src={url}
            alt=""
            loading="lazy"
            referrerPolicy="no-referrer"
            className="max-h-64 max-w-full object-contain"
          />
        </button>
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/80" />
        <Dialog.Content
          className="fixed inset-0 z-50 flex items-center justify-center p-8"
          aria-describedby={undefined}
        >
          <Dialog.Title className="sr-only">Image</Dialog.Title>
          <Dialog.Close asChild>
            <button
              type="button"
              aria-label="Fermer"
              className="absolute right-4 top-4 rounded-full bg-white/10 p-2 text-white hover:bg-white/20"
            >
              <X className="size-5" />
            </button>
          </Dialog.Close>
          <img
            src={url}
            alt=""
            referrerPolicy="no-referrer"
            className="max-h-full max-w-full rounded-lg object-contain"
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function PostMenu({ onEdit, onDelete }: { onEdit: () => void; onDelete: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="relative">
      <button
        type="button"
        aria-label="Options"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground"
      >
        <MoreHorizontal className="size-4" />
      </button>
      {open && (
        <div
          role="menu"
          className="absolute right-0 top-8 z-30 w-36 rounded-lg border border-border bg-popover py-1 text-sm text-popover-foreground shadow-xl"
        >
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onEdit();
            }}
            className="block w-full px-3 py-1.5 text-left hover:bg-accent"
          >
            ✏️ Modifier
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onDelete();
            }}
            className="block w-full px-3 py-1.5 text-left text-red-500 hover:bg-accent"
          >
            🗑️ Supprimer
          </button>
        </div>
      )}
    </div>
  );
}

function PostEditor({ post, onDone }: { post: WallPost; onDone: () => void }) {
  const { orgId } = useRequiredAuth();
  const [text, setText] = useState(post.content);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    try {
      await updateUserPost(orgId, post.id, text);
      onDone();
    } catch (error) {
      console.error('[WallPostCard] edit error:', error);
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="space-y-2">
      <textarea
        value={text}
        aria-label="Modifier le post"
        onChange={(event) => setText(event.target.value.slice(0, MAX_POST_CONTENT_LENGTH))}
        rows={3}
        className="w-full resize-none rounded-lg border border-input bg-background px-2 py-1 text-sm outline-none focus:ring-2 focus:ring-ring"
      />
      <div className="flex items-center gap-2 text-xs">
        <span className="tabular-nums text-muted-foreground">{`${text.length}/${MAX_POST_CONTENT_LENGTH}`}</span>
        <button
          type="button"
          disabled={saving || !text.trim()}
          onClick={() => void save()}
          className="ml-auto rounded-md bg-primary px-3 py-1 font-semibold text-primary-foreground disabled:opacity-50"
        >
          {saving ? '...' : 'Enregistrer'}
        </button>
        <button type="button" onClick={onDone} className="rounded-md px-3 py-1 hover:bg-accent">
          Annuler
        </button>
      </div>
    </div>
  );
}

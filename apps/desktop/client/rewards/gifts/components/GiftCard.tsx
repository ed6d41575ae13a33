// A gift in the wall feed: sender → receiver, age, amount, message, the receiver's thanks, the
// reactions and the comment summary.
import { ArrowRight } from 'lucide-react';

import { useRequiredAuth } from '../../../core';
import { RichText } from '../../../mood/composer/components/RichText';
import { CommentSummary } from '../../../mood/wall/components/CommentSummary';
import { ReactionBar } from '../../../mood/wall/components/ReactionBar';
import { WallAvatar } from '../../../mood/wall/components/WallAvatar';
import { cardAge } from '../../../mood/wall/services/wallTime';
import { useGiftReactions } from '../hooks/useGiftReactions';
import type { Gift } from '../services/giftModel';

interface GiftCardProps {
  gift: Gift;
  unseen: number;
  onOpenThread: () => void;
  inThread?: boolean;
}

export function GiftCard({ gift, unseen, onOpenThread, inThread = false }: GiftCardProps) {
  const { uid } = useRequiredAuth();
  const { toggleReaction } = useGiftReactions();
  return (
    <article
      data-testid="gift-card"
      data-gift-id={gift.id}
      className={`group relative min-w-0 rounded-xl border border-border bg-card p-3 text-card-foreground ${unseen > 0 && !inThread ? 'border-l-4 border-l-orange-500 bg-orange-500/5' : ''}`}
    >
      <header className="flex items-center gap-2">
        <WallAvatar name={gift.senderName} photoURL={gift.senderPhotoURL} size={32} />
        <span className="flex min-w-0 flex-1 flex-wrap items-center gap-1 text-sm">
          <span className="font-semibold">{gift.senderName}</span>
          <ArrowRight className="size-3.5 text-muted-foreground" aria-label="offre à" />
          <span className="font-semibold">{gift.receiverName}</span>
          <span className="text-xs text-muted-foreground">
            {gift.createdAt ? cardAge(gift.createdAt) : ''}
          </span>
        </span>
        <span className="shrink-0 text-sm font-bold text-indigo-600 dark:text-indigo-300">
          +{gift.amount} ɱ
        </span>
      </header>
      <div className="mt-2 break-words text-sm">
        <RichText text={gift.message} />
      </div>
      {gift.thanked && gift.thankMessage && (
        <p className="mt-2 text-sm italic text-muted-foreground">
          {gift.receiverName} : “{gift.thankMessage}”
        </p>
      )}
      <ReactionBar
        reactions={gift.reactions}
        counts={gift.reactionCounts}
        uid={uid}
        onToggle={(emoji) => toggleReaction(gift, emoji)}
      />
      {!inThread && (
        <CommentSummary
          parentType="gift"
          itemId={gift.id}
          itemAuthorUid={gift.senderUid}
          itemReceiverUid={gift.receiverUid}
          commentCount={gift.commentCount}
          unseen={unseen}
          uid={uid}
          onOpen={onOpenThread}
        />
      )}
    </article>
  );
}

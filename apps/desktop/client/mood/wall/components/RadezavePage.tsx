// The page /radezave: the whole feed as cards, newest first, with its threads in a side sheet.
import * as Dialog from '@radix-ui/react-dialog';
import { Gift } from 'lucide-react';
import { useState } from 'react';

import { useFrameSlots } from '../../../core';
import { useRadezave } from '../hooks/useRadezave';
import { useUnseenComments } from '../hooks/useUnseenComments';
import { ThreadView } from './ThreadView';
import { FeedItemCard } from './FeedItemCard';
import type { ParentType } from '../services/commentService';

export function RadezavePage() {
  const feed = useRadezave();
  const unseen = useUnseenComments();
  const { SendGiftDialog } = useFrameSlots();
  const [giftOpen, setGiftOpen] = useState(false);
  const [thread, setThread] = useState<{ id: string; type: ParentType } | null>(null);

  return (
    <div className="mx-auto w-full max-w-2xl space-y-4" data-testid="radezave-page">
      <header className="flex flex-wrap items-end gap-3">
        <div className="min-w-0 flex-1">
          <h1 className="text-2xl font-bold">Radezave</h1>
          <p className="text-sm text-muted-foreground">Le mur de la generosite</p>
        </div>
        {SendGiftDialog && (
          <button
            type="button"
            onClick={() => setGiftOpen(true)}
            className="flex items-center gap-2 rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white hover:opacity-90"
          >
            <Gift className="size-4" />
            Envoyer un gift
          </button>
        )}
      </header>
      {feed.isLoading ? (
        <div className="space-y-3" aria-busy="true" aria-label="Chargement du Radezave">
          {[0, 1, 2].map((card) => (
            <div key={card} className="h-32 animate-pulse rounded-xl bg-surface" />
          ))}
        </div>
      ) : feed.error ? (
        <p role="alert" className="rounded-xl border border-red-500/40 bg-red-500/10 p-4 text-sm">
          Erreur lors du chargement du Radezave. Veuillez recharger la page.
        </p>
      ) : feed.items.length === 0 ? (
        <div className="rounded-xl border border-border bg-card p-8 text-center">
          <p className="font-semibold">Le Radezave est vide</p>
          <p className="mt-1 text-sm text-muted-foreground">
            Soyez le premier a envoyer un gift ou publier un message pour animer le mur de la
            generosite !
          </p>
        </div>
      ) : (
        <div className="space-y-3">
          {feed.items.map((item) => (
            <FeedItemCard
              key={item.data.id}
              item={item}
              unseen={unseen.getUnseenCount(item.data.id, item.data.commentCount)}
              onOpenThread={() => {
                unseen.markAsSeen(item.data.id, item.data.commentCount);
                setThread({ id: item.data.id, type: item.itemType });
              }}
            />
          ))}
          {feed.hasMore && (
            <button
              type="button"
              onClick={feed.loadMore}
              className="mx-auto block rounded-xl border border-border px-4 py-2 text-sm font-semibold hover:bg-accent"
            >
              Charger plus
            </button>
          )}
        </div>
      )}
      {SendGiftDialog && <SendGiftDialog open={giftOpen} onOpenChange={setGiftOpen} />}
      <Dialog.Root open={thread !== null} onOpenChange={(open) => !open && setThread(null)}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
          <Dialog.Content
            aria-describedby={undefined}
            className="fixed inset-y-0 right-0 z-50 flex w-full max-w-md flex-col bg-panel text-foreground shadow-2xl"
          >
            <Dialog.Title className="sr-only">Commentaires</Dialog.Title>
            {thread && (
              <ThreadView
                parentType={thread.type}
                postId={thread.id}
                onBack={() => setThread(null)}
                markAsSeen={unseen.markAsSeen}
              />
            )}
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

// "Envoyer un gift", opened from the top bar's "Offrir": pick a colleague, then the amount, a
// message and the visibility. The backend moves the coins once the gift is filed.
import * as Dialog from '@radix-ui/react-dialog';
import { Globe, Lock, Minus, Plus, Search, X } from 'lucide-react';
import { useMemo, useState } from 'react';

import {
  Avatar,
  NudgeMemberDialog,
  MemberPickerRow,
  SwitchTrack,
  useOrgMembers,
  useRequiredAuth,
  type Colleague,
} from '../../../core';
import {
  clampGiftAmount,
  GIFT_MAX,
  GIFT_MIN,
  giftInitials,
  MAX_GIFT_MESSAGE,
} from '../services/giftModel';
import { sendGift } from '../services/giftService';

interface SendGiftDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Display name, e-mail or first name containing the text, ignoring case. */
function matches(colleague: Colleague, text: string): boolean {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return true;
  const stored = (colleague.profile as { firstName?: unknown } | undefined)?.firstName;
  const first = typeof stored === 'string' ? stored : (colleague.invitation?.firstName ?? '');
  return [colleague.displayName, colleague.email, first].some((value) =>
    (value ?? '').toLowerCase().includes(wanted),
  );
}

export function SendGiftDialog({ open, onOpenChange }: SendGiftDialogProps) {
  const { orgId, uid } = useRequiredAuth();
  const { members, isLoading } = useOrgMembers({ includeInvited: true });
  const [search, setSearch] = useState('');
  const [recipient, setRecipient] = useState<Colleague | null>(null);
  const [amount, setAmount] = useState(GIFT_MIN);
  const [message, setMessage] = useState('');
  const [isPublic, setIsPublic] = useState(true);
  const [isSending, setIsSending] = useState(false);
  const [nudged, setNudged] = useState<Colleague | null>(null);

  const candidates = useMemo(
    () => members.filter((m) => m.id !== uid && matches(m, search)),
    [members, uid, search],
  );

  const reset = () => {
    setSearch('');
    setRecipient(null);
    setAmount(GIFT_MIN);
    setMessage('');
    setIsPublic(true);
  };
  const change = (next: boolean) => {
    if (!next) reset();
    onOpenChange(next);
  };
  const choose = (colleague: Colleague) => {
    if (colleague.status !== 'active') setNudged(colleague);
    else setRecipient(colleague);
  };
  const send = async () => {
    if (!recipient) return;
    setIsSending(true);
    try {
      await sendGift(orgId, {
        senderUid: uid,
        receiverUid: recipient.id,
        amount,
        message: message.trim(),
        isPublic,
      });
      change(false);
    } catch (error) {
      console.error('Gift send error:', error);
    } finally {
      setIsSending(false);
    }
  };

  return (
    <>
      <Dialog.Root open={open} onOpenChange={change}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm" />
          <Dialog.Content
            data-testid="send-gift-dialog"
            className="fixed left-1/2 top-1/2 z-50 flex max-h-[85vh] w-[min(92vw,460px)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-2xl border border-border bg-background p-6 text-foreground shadow-2xl outline-none"
          >
            <div className="flex items-start justify-between gap-2">
              <div>
                <Dialog.Title className="text-lg font-bold">
                  {recipient ? 'Details du gift' : 'Envoyer un gift'}
                </Dialog.Title>
                <Dialog.Description className="text-sm text-muted-foreground">
                  {recipient ? `Gift pour ${recipient.displayName}` : 'Choisissez un destinataire'}
                </Dialog.Description>
              </div>
              <Dialog.Close
                aria-label="Fermer"
                className="flex size-8 items-center justify-center rounded-md hover:bg-accent"
              >
                <X className="size-4" />
              </Dialog.Close>
            </div>

            {!recipient ? (
              <>
                <label className="flex items-center gap-2 rounded-xl border border-border px-3">
                  <Search className="size-4 text-muted-foreground" aria-hidden />
                  <input
                    autoFocus
                    value={search}
                    onChange={(e) => setSearch(e.target.value)}
                    placeholder="Rechercher un collegue..."
                    aria-label="Rechercher un collegue"
                    className="h-10 flex-1 bg-transparent text-sm outline-none"
                  />
                </label>
                <div className="min-h-0 flex-1 overflow-y-auto rounded-xl border border-border">
                  {isLoading ? (
                    <div className="flex justify-center p-6" role="status" aria-label="Chargement">
                      <span className="size-6 animate-spin rounded-full border-2 border-primary border-t-transparent" />
                    </div>
                  ) : candidates.length === 0 ? (
                    <p className="p-6 text-center text-sm text-muted-foreground">
                      Aucun collègue trouvé
                    </p>
                  ) : (
                    candidates.map((colleague) => (
                      <button
                        key={colleague.id}
                        type="button"
                        onClick={() => choose(colleague)}
                        className="block w-full text-left hover:bg-accent"
                      >
                        <MemberPickerRow colleague={colleague} />
                      </button>
                    ))
                  )}
                </div>
              </>
            ) : (
              <>
                <div className="flex items-center gap-3 rounded-xl border border-border p-3">
                  <Avatar
                    photoURL={recipient.photoURL}
                    initials={giftInitials(recipient.displayName)}
                    size={40}
                  />
                  <span className="min-w-0 flex-1 truncate font-medium">
                    {recipient.displayName}
                  </span>
                  <button
                    type="button"
                    onClick={() => setRecipient(null)}
                    className="text-sm font-medium text-primary hover:underline"
                  >
                    Changer
                  </button>
                </div>
                <div>
                  <span className="text-sm font-medium" id="gift-amount-label">
                    Montant (Veraz)
                  </span>
                  <div className="mt-2 flex items-center justify-center gap-4">
                    <button
                      type="button"
                      aria-label="Moins"
                      disabled={amount <= GIFT_MIN}
                      onClick={() => setAmount((a) => clampGiftAmount(a - 1))}
                      className="flex size-10 items-center justify-center rounded-full border border-border disabled:opacity-40"
                    >
                      <Minus className="size-4" />
                    </button>
                    <span
                      aria-labelledby="gift-amount-label"
                      data-testid="gift-amount"
                      className="min-w-20 text-center text-3xl font-bold"
                    >
                      {amount} ɱ
                    </span>
                    <button
                      type="button"
                      aria-label="Plus"
                      disabled={amount >= GIFT_MAX}
                      onClick={() => setAmount((a) => clampGiftAmount(a + 1))}
                      className="flex size-10 items-center justify-center rounded-full border border-border disabled:opacity-40"
                    >
                      <Plus className="size-4" />
                    </button>
                  </div>
                </div>
                <label className="block text-sm font-medium" htmlFor="gift-message">
                  Message
                  <textarea
                    id="gift-message"
                    name="gift-message"
                    value={message}
                    onChange={(e) => setMessage(e.target.value.slice(0, MAX_GIFT_MESSAGE))}
                    placeholder="Un petit mot pour accompagner votre gift..."
                    rows={3}
                    className="mt-1 w-full rounded-xl border border-border bg-transparent p-3 text-sm font-normal outline-none focus:border-primary"
                  />
                  <span className="block text-right text-xs font-normal text-muted-foreground">
                    {message.length}/{MAX_GIFT_MESSAGE}
                  </span>
                </label>
                <label className="flex cursor-pointer items-center gap-3 text-sm">
                  <input
                    type="checkbox"
                    role="switch"
                    checked={isPublic}
                    onChange={(e) => setIsPublic(e.target.checked)}
                    className="peer sr-only"
                  />
                  <SwitchTrack on={isPublic} />
                  {isPublic ? (
                    <Globe className="size-4" aria-hidden />
                  ) : (
                    <Lock className="size-4" aria-hidden />
                  )}
                  {isPublic ? 'Visible sur le Radezave' : 'Gift prive'}
                </label>
                <div className="flex justify-end gap-2">
                  <button
                    type="button"
                    onClick={() => setRecipient(null)}
                    className="rounded-xl border border-border px-4 py-2 text-sm font-medium hover:bg-accent"
                  >
                    Retour
                  </button>
                  <button
                    type="button"
                    disabled={isSending || message.trim() === ''}
                    onClick={() => void send()}
                    className="rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
                  >
                    {isSending ? 'Envoi...' : `Envoyer ${amount} ɱ`}
                  </button>
                </div>
              </>
            )}
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
      <NudgeMemberDialog orgId={orgId} colleague={nudged} onClose={() => setNudged(null)} />
    </>
  );
}

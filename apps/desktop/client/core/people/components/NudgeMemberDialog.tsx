import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';

import type { OrgId } from '../../backend/ids';
import { Avatar } from '../../ui/Avatar';
import { daysLeft, nameInitials, type Colleague } from '../services/colleagues';
import { CUSTOM_MESSAGE_MAX, resendErrorMessage, resendInvitation } from '../services/invitations';

const CLOSE_AFTER_SUCCESS_MS = 1500;

/** "Relancer l'invitation": sends the invitation of someone who has not joined again. */
export function NudgeMemberDialog({
  orgId,
  colleague,
  onClose,
  onSuccess,
}: {
  orgId: OrgId;
  /** The person to nudge; null keeps the dialog closed. */
  colleague: Colleague | null;
  onClose: () => void;
  onSuccess?: () => void;
}) {
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);

  useEffect(() => {
    if (!sent) return undefined;
    const timer = setTimeout(onClose, CLOSE_AFTER_SUCCESS_MS);
    return () => clearTimeout(timer);
  }, [sent, onClose]);

  const open = colleague !== null;
  const expired = colleague?.status === 'expired';
  const left = daysLeft(colleague?.invitation);

  const close = () => {
    setMessage('');
    setError(null);
    setSent(false);
    onClose();
  };

  const send = async () => {
    if (!colleague) return;
    setBusy(true);
    setError(null);
    try {
      await resendInvitation(orgId, colleague.id, message);
      setSent(true);
      onSuccess?.();
    } catch (failure) {
      setError(resendErrorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && close()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 w-[min(92vw,440px)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-2xl border border-border bg-background p-6 text-foreground shadow-2xl outline-none">
          <Dialog.Title className="text-lg font-bold">Relancer l'invitation</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">
            {expired
              ? "L'invitation a expiré. Un nouvel email sera envoyé avec un lien valide."
              : "Un email de rappel sera envoyé pour rejoindre l'équipe."}
          </Dialog.Description>
          {colleague && (
            <div className="flex items-center gap-3 rounded-xl border border-border p-3">
              <Avatar initials={nameInitials(colleague.displayName)} size={36} />
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-medium">{colleague.displayName}</span>
                <span className="block truncate text-xs text-muted-foreground">
                  {colleague.email}
                </span>
              </span>
              <span className="rounded-full bg-muted px-2 py-0.5 text-[10px] font-semibold text-foreground">
                {expired ? 'Expiré' : left > 0 ? `${left} j restants` : 'Invité'}
              </span>
            </div>
          )}
          <div className="space-y-1">
            <label htmlFor="nudge-message" className="text-sm font-medium">
              Message personnalisé (optionnel)
            </label>
            <textarea
              id="nudge-message"
              value={message}
              rows={3}
              placeholder="Un petit mot pour encourager à rejoindre l'équipe..."
              onChange={(event) => setMessage(event.target.value.slice(0, CUSTOM_MESSAGE_MAX))}
              className="w-full resize-none rounded-lg border border-border bg-background px-3 py-2 text-sm"
            />
            <p className="text-right text-xs text-muted-foreground">
              {message.length}/{CUSTOM_MESSAGE_MAX}
            </p>
          </div>
          {error && (
            <p role="alert" className="text-sm text-red-500">
              {error}
            </p>
          )}
          {sent && (
            <p role="status" className="text-sm font-medium text-emerald-500">
              Invitation relancée !
            </p>
          )}
          <div className="flex justify-end gap-3">
            <button
              type="button"
              onClick={close}
              className="rounded-xl border border-border px-4 py-2 text-sm font-medium hover:bg-muted"
            >
              Annuler
            </button>
            <button
              type="button"
              disabled={busy || sent}
              onClick={() => void send()}
              className="rounded-xl bg-primary px-4 py-2 text-sm font-semibold text-primary-foreground transition hover:opacity-90 disabled:opacity-50"
            >
              {busy ? 'Envoi...' : 'Relancer'}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

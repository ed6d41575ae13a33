import * as Dialog from '@radix-ui/react-dialog';
import { TriangleAlert } from 'lucide-react';
import { useState } from 'react';

import { errorMessage } from '../../backend/errors';
import { confirmsEmail, deleteMyAccount } from '../services/accountDeletion';

/** "Zone de suppression": deleting the account for good, confirmed by typing the e-mail. */
export function DeleteAccountZone({
  email,
  onDeleted,
}: {
  email: string;
  onDeleted: () => Promise<void>;
}) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState('');
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const remove = async () => {
    setDeleting(true);
    setError(null);
    try {
      await deleteMyAccount();
    } catch (failure) {
      setError(errorMessage(failure) || 'La suppression a échoué.');
      setDeleting(false);
      return;
    }
    await onDeleted();
  };

  return (
    <section
      aria-labelledby="delete-zone-title"
      className="space-y-3 rounded-2xl border border-destructive/40 bg-destructive/5 p-6"
    >
      <h2
        id="delete-zone-title"
        className="flex items-center gap-2 font-semibold text-red-700 dark:text-red-400"
      >
        <TriangleAlert className="h-4 w-4" aria-hidden />
        Zone de suppression
      </h2>
      <p className="text-sm text-foreground">
        Supprimer ton compte est définitif. Tes données personnelles seront effacées (profil,
        wallet, notifications) et les historiques anonymisés (pronos, jeux, défis, mur).
      </p>
      <Dialog.Root
        open={open}
        onOpenChange={(next) => {
          if (deleting) return;
          setOpen(next);
          if (!next) {
            setTyped('');
            setError(null);
          }
        }}
      >
        <Dialog.Trigger className="rounded-xl bg-red-700 px-4 py-2 text-sm font-semibold text-white transition hover:opacity-90">
          Supprimer mon compte
        </Dialog.Trigger>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm" />
          <Dialog.Content className="fixed left-1/2 top-1/2 z-50 w-[min(92vw,480px)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-2xl border border-border bg-background p-6 text-foreground shadow-2xl outline-none">
            <Dialog.Title className="text-lg font-bold">
              Supprimer définitivement mon compte
            </Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">
              Cette action est irréversible. Tu perdras immédiatement accès à Quorvel, ton wallet,
              tes inscriptions et tout historique personnel. Les références à ton profil (pronos,
              mur, etc.) seront anonymisées.
            </Dialog.Description>
            <div className="space-y-2">
              <label htmlFor="delete-confirm-email" className="text-sm font-medium">
                Pour confirmer, retape ton email :
              </label>
              <input
                id="delete-confirm-email"
                type="email"
                value={typed}
                placeholder={email}
                disabled={deleting}
                onChange={(event) => setTyped(event.target.value)}
                className="w-full rounded-lg border border-border bg-background px-3 py-2 text-sm"
              />
            </div>
            {error && (
              <p role="alert" className="text-sm text-destructive">
                {error}
              </p>
            )}
            <div className="flex justify-end gap-3">
              <Dialog.Close
                disabled={deleting}
                className="rounded-xl border border-border px-4 py-2 text-sm font-medium hover:bg-muted disabled:opacity-50"
              >
                Annuler
              </Dialog.Close>
              <button
                type="button"
                disabled={deleting || !confirmsEmail(typed, email)}
                onClick={() => void remove()}
                className="rounded-xl bg-red-700 px-4 py-2 text-sm font-semibold text-white transition hover:opacity-90 disabled:opacity-40"
              >
                {deleting ? 'Suppression en cours…' : 'Supprimer définitivement'}
              </button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </section>
  );
}

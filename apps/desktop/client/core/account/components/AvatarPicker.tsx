import { Loader2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { toast } from 'sonner';

import { errorMessage } from '../../backend/errors';
import type { OrgId, UserId } from '../../backend/ids';
import { updateUserPhoto, uploadUserAvatar } from '../../people/services/profiles';
import type { MemberProfile } from '../../people/types';
import { Avatar } from '../../ui/Avatar';
import { accountInitials } from '../services/identity';

/** The account's picture: a click chooses a new image; a button removes it. */
export function AvatarPicker({
  orgId,
  uid,
  user,
}: {
  orgId: OrgId;
  uid: UserId;
  user: MemberProfile;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);

  const run = async (label: string, work: () => Promise<unknown>, failure: string) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      console.error(label, error);
      toast.error(errorMessage(error) || failure);
    } finally {
      setBusy(false);
    }
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    void run(
      'Avatar upload error:',
      () => uploadUserAvatar(orgId, uid, file),
      "L'envoi de la photo a échoué.",
    );
  };

  return (
    <div className="flex shrink-0 flex-col items-center gap-2">
      <button
        type="button"
        onClick={() => input.current?.click()}
        disabled={busy}
        className="relative rounded-full ring-2 ring-transparent transition hover:ring-primary/60"
      >
        <span className="sr-only">Changer la photo de profil</span>
        <Avatar photoURL={user.photoURL} initials={accountInitials(user)} size={88} />
        {busy && (
          <span className="absolute inset-0 flex items-center justify-center rounded-full bg-black/50">
            <Loader2 className="h-6 w-6 animate-spin text-white" aria-hidden />
            <span className="sr-only">Envoi en cours</span>
          </span>
        )}
      </button>
      <input
        ref={input}
        type="file"
        accept="image/*"
        className="hidden"
        aria-label="Photo de profil"
        onChange={(event) => {
          choose(event.target.files?.[0]);
          event.target.value = '';
        }}
      />
      {user.photoURL && (
        <button
          type="button"
          disabled={busy}
          onClick={() =>
            void run(
              'Remove avatar error:',
              () => updateUserPhoto(orgId, uid, null, null),
              'La suppression de la photo a échoué.',
            )
          }
          className="text-xs font-medium text-muted-foreground underline-offset-2 hover:text-destructive hover:underline"
        >
          Supprimer l'avatar
        </button>
      )}
    </div>
  );
}

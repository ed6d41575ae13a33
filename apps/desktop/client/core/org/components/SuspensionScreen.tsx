import { Lock } from 'lucide-react';
import { useState } from 'react';

import { CONTACT_EMAIL } from '../../backend/settings';
import { useAuthActions } from '../../session/hooks/useAuth';

/** Replaces every page while the organisation is deactivated. */
export function SuspensionScreen() {
  const { signOut } = useAuthActions();
  const [busy, setBusy] = useState(false);

  const leave = async () => {
    setBusy(true);
    try {
      await signOut();
    } catch {
      setBusy(false);
    }
  };

  return (
    <main className="flex min-h-screen items-center justify-center bg-background px-6 text-foreground">
      <div className="w-full max-w-md rounded-2xl border border-border bg-card p-8 text-center shadow-xl">
        <div className="mx-auto mb-5 flex h-14 w-14 items-center justify-center rounded-full bg-primary/15 text-primary">
          <Lock className="h-7 w-7" aria-hidden />
        </div>
        <h1 className="mb-3 text-xl font-bold">Organisation suspendue</h1>
        <p className="mb-4 text-sm leading-relaxed text-muted-foreground">
          Ton organisation Quorvel est actuellement suspendue. L'accès à l'app est désactivé en
          attendant qu'elle soit réactivée par l'équipe Quorvel.
        </p>
        <p className="mb-6 text-sm text-muted-foreground">
          Pour toute question, contacte ton administrateur ou{' '}
          <a
            className="font-medium text-primary underline-offset-2 hover:underline"
            href={`mailto:${CONTACT_EMAIL}`}
          >
            {CONTACT_EMAIL}
          </a>
        </p>
        <button
          type="button"
          onClick={leave}
          disabled={busy}
          className="w-full rounded-xl bg-primary px-4 py-2.5 text-sm font-semibold text-white transition hover:bg-primary/90 disabled:opacity-60"
        >
          Se déconnecter
        </button>
      </div>
    </main>
  );
}

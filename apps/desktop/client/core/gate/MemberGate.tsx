import { ShieldAlert } from 'lucide-react';
import type { ReactNode } from 'react';
import { Navigate, useNavigate } from 'react-router-dom';

import { useAuth } from '../session/hooks/useAuth';
import { FullScreenSpinner } from '../ui/Spinner';

/** Lets a member with a profile through; everyone else waits, signs in or learns why not. */
export function MemberGate({ children }: { children: ReactNode }) {
  const { isLoading, isAuthenticated, user, error } = useAuth();

  if (isLoading) return <FullScreenSpinner label="Chargement..." />;
  if (!isAuthenticated) return <Navigate to="/login" replace />;
  if (!user && !error) return <FullScreenSpinner label="Chargement du profil..." />;
  if (!user && error) return <AccessDenied message={error.message} />;
  return <>{children}</>;
}

function AccessDenied({ message }: { message: string }) {
  const { signOut } = useAuth();
  const navigate = useNavigate();

  const backToLogin = async () => {
    try {
      await signOut();
    } finally {
      navigate('/login', { replace: true });
    }
  };

  return (
    <main className="flex min-h-screen items-center justify-center bg-background px-6 text-foreground">
      <div className="w-full max-w-md rounded-2xl border border-border bg-card p-8 text-center shadow-xl">
        <div className="mx-auto mb-5 flex h-14 w-14 items-center justify-center rounded-full bg-destructive/15 text-destructive">
          <ShieldAlert className="h-7 w-7" aria-hidden />
        </div>
        <h1 className="mb-3 text-xl font-bold">Accès impossible</h1>
        <p className="mb-6 text-sm leading-relaxed text-muted-foreground">{message}</p>
        <button
          type="button"
          onClick={backToLogin}
          className="w-full rounded-xl bg-primary px-4 py-2.5 text-sm font-semibold text-white transition hover:bg-primary/90"
        >
          Retour à la connexion
        </button>
      </div>
    </main>
  );
}

import { ArrowLeft, MailCheck } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { Link } from 'react-router-dom';

import { resetOutcome, sendPasswordReset } from '../services/signIn';
import { FormError, primaryButtonClass, TextInput } from './fields';

function BackToLogin() {
  return (
    <Link
      to="/login"
      className="inline-flex items-center gap-1.5 text-sm font-medium text-primary hover:underline"
    >
      <ArrowLeft className="h-4 w-4" aria-hidden />
      Retour à la connexion
    </Link>
  );
}

export function ForgotPasswordForm() {
  const [email, setEmail] = useState('');
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await sendPasswordReset(email);
      setSentTo(email);
    } catch (failure) {
      const outcome = resetOutcome(failure);
      if (outcome.kind === 'sent') setSentTo(email);
      else {
        console.error('Reset password error:', failure);
        setError(outcome.message);
      }
    } finally {
      setBusy(false);
    }
  };

  if (sentTo !== null) {
    return (
      <div className="text-center">
        <div className="mx-auto mb-5 flex h-14 w-14 items-center justify-center rounded-full bg-emerald-500/15 text-emerald-500">
          <MailCheck className="h-7 w-7" aria-hidden />
        </div>
        <h1 className="mb-3 text-2xl font-bold">Email envoyé !</h1>
        <p className="mb-8 text-sm leading-relaxed text-muted-foreground">
          Si un compte existe pour <strong className="text-foreground">{sentTo}</strong>, vous
          recevrez un lien pour réinitialiser votre mot de passe.
        </p>
        <BackToLogin />
      </div>
    );
  }

  return (
    <div>
      <h1 className="mb-2 text-3xl font-bold tracking-tight">Mot de passe oublié</h1>
      <p className="mb-8 text-sm text-muted-foreground">
        Entrez votre email pour recevoir un lien de réinitialisation
      </p>
      <FormError message={error} />
      <form onSubmit={submit} className="space-y-5">
        <div>
          <label htmlFor="reset-email" className="mb-2 block text-sm font-medium">
            Email
          </label>
          <TextInput
            id="reset-email"
            type="email"
            autoComplete="email"
            placeholder="prenom@entreprise.com"
            required
            autoFocus
            disabled={busy}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        <button type="submit" disabled={busy || email.trim() === ''} className={primaryButtonClass}>
          {busy ? 'Envoi en cours...' : 'Envoyer le lien'}
        </button>
      </form>
      <p className="mt-6 text-center">
        <BackToLogin />
      </p>
    </div>
  );
}

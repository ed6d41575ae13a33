import { Eye, EyeOff } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { Link, useNavigate } from 'react-router-dom';

import { loginErrorMessage, signIn } from '../services/signIn';
import { FormError, primaryButtonClass, TextInput } from './fields';

export function LoginForm() {
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await signIn(email, password);
      navigate('/dashboard', { replace: true });
    } catch (failure) {
      setError(loginErrorMessage(failure));
      setBusy(false);
    }
  };

  return (
    <div>
      <h1 className="mb-2 text-3xl font-bold tracking-tight">Bienvenue !</h1>
      <p className="mb-8 text-sm text-muted-foreground">
        Connectez-vous à votre espace collaborateur
      </p>
      <FormError message={error} />
      <form onSubmit={submit} className="space-y-5">
        <fieldset disabled={busy} className="space-y-5">
          <div>
            <label htmlFor="login-email" className="mb-2 block text-sm font-medium">
              Email
            </label>
            <TextInput
              id="login-email"
              type="email"
              autoComplete="email"
              placeholder="prenom@entreprise.com"
              required
              autoFocus
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </div>
          <div>
            <div className="mb-2 flex items-center justify-between">
              <label htmlFor="login-password" className="block text-sm font-medium">
                Mot de passe
              </label>
              <Link
                to="/forgot-password"
                className="text-xs font-medium text-primary hover:underline"
              >
                Oublié ?
              </Link>
            </div>
            <div className="relative">
              <TextInput
                id="login-password"
                type={showPassword ? 'text' : 'password'}
                autoComplete="current-password"
                placeholder="Votre mot de passe"
                required
                value={password}
                onChange={(e) => setPassword(e.target.value)}
                className="pr-11"
              />
              <button
                type="button"
                tabIndex={-1}
                onClick={() => setShowPassword((shown) => !shown)}
                aria-label={showPassword ? 'Masquer le mot de passe' : 'Afficher le mot de passe'}
                className="absolute inset-y-0 right-0 flex w-11 items-center justify-center text-muted-foreground hover:text-foreground"
              >
                {showPassword ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
              </button>
            </div>
          </div>
          <button type="submit" className={primaryButtonClass}>
            {busy ? 'Connexion...' : 'Se connecter'}
          </button>
        </fieldset>
      </form>
      <p className="mt-6 text-center text-sm">
        <Link
          to="/forgot-password"
          className="text-muted-foreground hover:text-foreground hover:underline"
        >
          Mot de passe oublié ?
        </Link>
      </p>
    </div>
  );
}

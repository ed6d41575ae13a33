import { LogOut, Moon, Sun, UserRound } from 'lucide-react';
import { useNavigate } from 'react-router-dom';

import { useOrg } from '../../org/OrgProvider';
import { useRequiredAuth } from '../../session/hooks/useAuth';
import { useTheme } from '../../theme/ThemeProvider';
import { accountName, roleBadge, serviceLabel } from '../services/identity';
import { AvatarPicker } from './AvatarPicker';
import { ColleaguesCard } from './ColleaguesCard';
import { DeleteAccountZone } from './DeleteAccountZone';
import { PseudoField } from './PseudoField';

const card = 'rounded-2xl border border-border bg-card p-6 text-card-foreground';

/** The page `/account`: the member's identity, pseudonym, picture, theme, sign-out and deletion. */
export function AccountPage() {
  const { user, orgId, uid, signOut } = useRequiredAuth();
  const { org, getServiceById } = useOrg();
  const { theme, setTheme } = useTheme();
  const navigate = useNavigate();

  const leave = async () => {
    await signOut();
    void navigate('/login', { replace: true });
  };

  return (
    <div className="mx-auto w-full max-w-3xl space-y-6 px-4 py-8">
      <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
        <UserRound className="size-6 text-primary" aria-hidden />
        Mon compte
      </h1>

      <section className={`${card} flex items-center gap-5`} aria-label="Identité">
        <AvatarPicker orgId={orgId} uid={uid} user={user} />
        <div className="min-w-0 space-y-1">
          <p className="truncate text-xl font-semibold">{accountName(user)}</p>
          <p className="truncate text-sm text-muted-foreground">{user.email}</p>
          <span className="inline-block rounded-full border border-primary/60 px-2.5 py-0.5 text-xs font-semibold text-foreground">
            {roleBadge(user)}
          </span>
        </div>
      </section>

      <section className={`${card} divide-y divide-border`} aria-label="Informations">
        <PseudoField orgId={orgId} uid={uid} user={user} />
        <InfoRow label="Email" value={user.email || '—'} />
        <InfoRow label="Service" value={serviceLabel(user.primaryServiceId, getServiceById)} />
        <InfoRow label="Organisation" value={org?.name || '—'} />
      </section>

      <section className={card} aria-labelledby="appearance-title">
        <h2 id="appearance-title" className="mb-3 font-semibold">
          Apparence
        </h2>
        <div className="flex gap-3">
          {(
            [
              ['dark', 'Sombre', Moon],
              ['light', 'Clair', Sun],
            ] as const
          ).map(([value, label, Icon]) => (
            <button
              key={value}
              type="button"
              aria-pressed={theme === value}
              onClick={() => setTheme(value)}
              className={`flex items-center gap-2 rounded-xl border px-4 py-2 text-sm font-medium transition ${
                theme === value
                  ? 'border-primary bg-primary/10 text-foreground'
                  : 'border-border hover:bg-muted'
              }`}
            >
              <Icon className="h-4 w-4" aria-hidden />
              {label}
            </button>
          ))}
        </div>
      </section>

      <ColleaguesCard />

      <button
        type="button"
        onClick={() => void leave()}
        className="flex w-full items-center justify-center gap-2 rounded-2xl border border-border bg-card px-4 py-3 font-medium text-card-foreground transition hover:bg-muted"
      >
        <LogOut className="h-4 w-4" aria-hidden />
        Se deconnecter
      </button>

      <DeleteAccountZone email={user.email ?? ''} onDeleted={leave} />
    </div>
  );
}

function InfoRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex items-center justify-between gap-4 py-3">
      <span className="text-sm text-muted-foreground">{label}</span>
      <span className="truncate text-sm font-medium">{value}</span>
    </div>
  );
}

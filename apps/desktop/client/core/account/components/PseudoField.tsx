import { Check, Pencil, X } from 'lucide-react';
import { useState } from 'react';

import { errorMessage } from '../../backend/errors';
import type { OrgId, UserId } from '../../backend/ids';
import { PSEUDO_MAX, PSEUDO_MIN, updateUserPseudo } from '../../people/services/profiles';
import type { MemberProfile } from '../../people/types';

/** "Pseudo": shown with an edit button; editing saves the trimmed pseudonym. */
export function PseudoField({
  orgId,
  uid,
  user,
}: {
  orgId: OrgId;
  uid: UserId;
  user: MemberProfile;
}) {
  const current = user.pseudo || user.displayName || '';
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(current);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const cancel = () => {
    setValue(current);
    setError(null);
    setEditing(false);
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await updateUserPseudo(orgId, uid, value);
      setEditing(false);
    } catch (failure) {
      setError(errorMessage(failure) || "Le pseudo n'a pas pu être enregistré.");
    } finally {
      setSaving(false);
    }
  };

  const iconButton =
    'flex h-8 w-8 items-center justify-center rounded-lg border border-border transition hover:bg-muted disabled:opacity-40';

  return (
    <div className="py-3">
      <div className="flex items-center justify-between gap-4">
        <label htmlFor="account-pseudo" className="text-sm text-muted-foreground">
          Pseudo
        </label>
        {editing ? (
          <form
            className="flex items-center gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
          >
            <input
              id="account-pseudo"
              value={value}
              maxLength={PSEUDO_MAX}
              autoFocus
              onChange={(event) => setValue(event.target.value)}
              className="w-56 rounded-lg border border-border bg-background px-3 py-1.5 text-sm"
            />
            <button
              type="submit"
              aria-label="Enregistrer le pseudo"
              disabled={saving || value.trim().length < PSEUDO_MIN}
              className={iconButton}
            >
              <Check className="h-4 w-4" aria-hidden />
            </button>
            <button type="button" aria-label="Annuler" onClick={cancel} className={iconButton}>
              <X className="h-4 w-4" aria-hidden />
            </button>
          </form>
        ) : (
          <span className="flex items-center gap-2">
            <span id="account-pseudo" className="text-sm font-medium">
              {current || '—'}
            </span>
            <button
              type="button"
              aria-label="Modifier le pseudo"
              onClick={() => {
                setValue(current);
                setEditing(true);
              }}
              className={iconButton}
            >
              <Pencil className="h-3.5 w-3.5" aria-hidden />
            </button>
          </span>
        )}
      </div>
      {error && (
        <p role="alert" className="mt-2 text-right text-xs text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}

import { Users } from 'lucide-react';
import { useCallback, useState } from 'react';

import { MemberPickerRow } from '../../people/components/MemberPickerRow';
import { NudgeMemberDialog } from '../../people/components/NudgeMemberDialog';
import { useOrgMembers } from '../../people/hooks/useOrgMembers';
import type { Colleague } from '../../people/services/colleagues';
import { useRequiredAuth } from '../../session/hooks/useAuth';

/** "Mes collègues": the organisation's members and the people invited who have not joined. */
export function ColleaguesCard() {
  const { orgId, uid } = useRequiredAuth();
  const { members, isLoading, error } = useOrgMembers({ includeInvited: true });
  const [nudged, setNudged] = useState<Colleague | null>(null);
  const close = useCallback(() => setNudged(null), []);
  const others = members.filter((member) => member.id !== uid);

  return (
    <section
      aria-labelledby="colleagues-title"
      className="rounded-2xl border border-border bg-card p-6 text-card-foreground"
    >
      <h2 id="colleagues-title" className="mb-3 flex items-center gap-2 font-semibold">
        <Users className="h-4 w-4 text-primary" aria-hidden />
        Mes collègues
        {!isLoading && !error && (
          <span className="text-sm font-normal text-muted-foreground">({others.length})</span>
        )}
      </h2>
      {isLoading ? (
        <p role="status" className="text-sm text-muted-foreground">
          Chargement des collègues…
        </p>
      ) : error ? (
        <p role="alert" className="text-sm text-destructive">
          Impossible de charger la liste des collègues.
        </p>
      ) : others.length === 0 ? (
        <p className="text-sm text-muted-foreground">Aucun collègue pour le moment.</p>
      ) : (
        <ul className="max-h-80 divide-y divide-border overflow-y-auto rounded-xl border border-border">
          {others.map((colleague) => (
            <li key={`${colleague.status}-${colleague.id}`}>
              <MemberPickerRow colleague={colleague} onNudge={setNudged} />
            </li>
          ))}
        </ul>
      )}
      <NudgeMemberDialog orgId={orgId} colleague={nudged} onClose={close} />
    </section>
  );
}

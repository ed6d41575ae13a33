// "Nouvelle cagnotte": name, occasion, beneficiary, invitation, deadline and who may contribute.
import { Check, Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';

import {
  Avatar,
  errorMessage,
  initialsOf,
  localValue,
  useOrg,
  useOrgMembers,
  useRequiredAuth,
  type Colleague,
} from '../../../core';
import {
  audienceOf,
  defaultDeadline,
  selectionHint,
  toggleService,
  type AudienceTab,
} from '../services/audience';
import { OCCASION_CONFIG, type OccasionType } from '../services/occasions';
import { createTeamGift } from '../services/teamGiftService';
import { OccasionIcon } from './OccasionIcon';

const MAX_NAME = 80;
const MAX_INTRO = 500;

function searchText(c: Colleague): string {
  const profile = (c.profile ?? {}) as { firstName?: unknown; lastName?: unknown };
  const first = typeof profile.firstName === 'string' ? profile.firstName : '';
  const last = typeof profile.lastName === 'string' ? profile.lastName : '';
  return `${c.displayName} ${first} ${last} ${c.email}`.toLowerCase();
}

const fieldClass =
  'mt-1 w-full rounded-xl border border-border bg-transparent p-3 text-sm font-normal outline-none focus:border-primary';

export function CreateTeamGiftPage() {
  const { orgId, uid } = useRequiredAuth();
  const { services } = useOrg();
  const navigate = useNavigate();
  const { members } = useOrgMembers();
  const active = useMemo(
    () => members.filter((m) => m.status === 'active' && m.id !== uid),
    [members, uid],
  );
  const [name, setName] = useState('');
  const [occasion, setOccasion] = useState<OccasionType | null>(null);
  const [beneficiary, setBeneficiary] = useState<Colleague | null>(null);
  const [search, setSearch] = useState('');
  const [intro, setIntro] = useState('');
  const [deadline, setDeadline] = useState(defaultDeadline);
  const [tab, setTab] = useState<AudienceTab>('organization');
  const [chosenServices, setChosenServices] = useState<string[]>([]);
  const [chosenPeople, setChosenPeople] = useState<string[]>([]);
  const [peopleSearch, setPeopleSearch] = useState('');
  const [creating, setCreating] = useState(false);

  // The clock of the last render is good enough for the minute-precise field.
  const [now] = useState(() => new Date());
  const minimum = localValue(now);
  const deadlineDate = new Date(deadline);
  const deadlineOk =
    !Number.isNaN(deadlineDate.getTime()) && deadlineDate.getTime() > now.getTime();
  const matches = (query: string, list: Colleague[], max: number) =>
    list.filter((c) => searchText(c).includes(query.trim().toLowerCase())).slice(0, max);
  const beneficiaryMatches = matches(search, active, 30);
  const peopleMatches = matches(
    peopleSearch,
    active.filter((c) => c.id !== beneficiary?.id),
    60,
  );
  const sortedServices = useMemo(
    () => [...services].sort((a, b) => a.name.localeCompare(b.name, 'fr')),
    [services],
  );
  const canCreate =
    name.trim() !== '' &&
    intro.trim() !== '' &&
    occasion !== null &&
    beneficiary !== null &&
    deadlineOk &&
    (tab === 'organization' || chosenServices.length + chosenPeople.length > 0);

  const chooseBeneficiary = (c: Colleague) => {
    setBeneficiary(c);
    setChosenPeople((list) => list.filter((id) => id !== c.id));
  };

  const create = async () => {
    if (!canCreate || !beneficiary || !occasion) return;
    setCreating(true);
    try {
      const id = await createTeamGift(orgId, {
        organizerUid: uid,
        beneficiaryUid: beneficiary.id,
        beneficiaryName: beneficiary.displayName,
        beneficiaryPhotoURL: beneficiary.photoURL ?? null,
        name,
        occasionType: occasion,
        introMessage: intro,
        ...audienceOf(tab, chosenServices, chosenPeople),
        deadline: deadlineDate,
      });
      toast.success('Cagnotte créée');
      navigate(`/teamgift?id=${id}`, { replace: true });
    } catch (error) {
      toast.error(errorMessage(error) || 'La création a échoué.');
      setCreating(false);
    }
  };

  return (
    <div className="mx-auto max-w-3xl space-y-6 p-6">
      <div>
        <Link to="/teamgift" className="text-sm text-primary hover:underline">
          Retour
        </Link>
        <h1 className="mt-2 text-2xl font-bold">Nouvelle cagnotte</h1>
      </div>

      <label className="block text-sm font-medium" htmlFor="teamgift-name">
        Nom de la cagnotte
        <input
          id="teamgift-name"
          value={name}
          onChange={(e) => setName(e.target.value.slice(0, MAX_NAME))}
          placeholder="ex : Anniversaire de Marie"
          className={fieldClass}
        />
        <span className="block text-right text-xs font-normal text-muted-foreground">
          {name.length}/{MAX_NAME}
        </span>
      </label>

      <fieldset>
        <legend className="text-sm font-medium">Occasion</legend>
        <div className="mt-2 grid grid-cols-2 gap-3 sm:grid-cols-5">
          {OCCASION_CONFIG.map((o) => (
            <button
              key={o.key}
              type="button"
              aria-pressed={occasion === o.key}
              onClick={() => setOccasion(o.key)}
              className={`relative flex flex-col items-center gap-2 rounded-2xl border p-3 text-sm ${occasion === o.key ? 'border-primary ring-2 ring-primary' : 'border-border'}`}
            >
              <OccasionIcon occasion={o.key} size={40} />
              {o.label}
              {occasion === o.key && (
                <Check className="absolute right-2 top-2 size-4 text-primary" aria-hidden />
              )}
            </button>
          ))}
        </div>
      </fieldset>

      <div>
        <p className="text-sm font-medium">Bénéficiaire</p>
        {beneficiary ? (
          <div className="mt-2 flex items-center gap-3 rounded-xl border border-border p-3">
            <Avatar
              photoURL={beneficiary.photoURL}
              initials={initialsOf(beneficiary.displayName)}
              size={40}
            />
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{beneficiary.displayName}</span>
              <span className="block truncate text-xs text-muted-foreground">
                {beneficiary.email}
              </span>
            </span>
            <button
              type="button"
              onClick={() => setBeneficiary(null)}
              className="text-sm font-medium text-primary hover:underline"
            >
              Changer
            </button>
          </div>
        ) : (
          <div className="mt-2 rounded-xl border border-border">
            <label className="flex items-center gap-2 border-b border-border px-3">
              <Search className="size-4 text-muted-foreground" aria-hidden />
              <input
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                placeholder="Rechercher un collègue..."
                aria-label="Rechercher un collègue"
                className="h-10 flex-1 bg-transparent text-sm outline-none"
              />
            </label>
            <div className="max-h-56 overflow-y-auto">
              {beneficiaryMatches.length === 0 ? (
                <p className="p-4 text-center text-sm text-muted-foreground">
                  Aucun collègue trouvé
                </p>
              ) : (
                beneficiaryMatches.map((c) => (
                  <button
                    key={c.id}
                    type="button"
                    onClick={() => chooseBeneficiary(c)}
                    className="flex w-full items-center gap-3 px-3 py-2 text-left hover:bg-accent"
                  >
                    <Avatar photoURL={c.photoURL} initials={initialsOf(c.displayName)} size={32} />
                    <span className="min-w-0">
                      <span className="block truncate text-sm font-medium">{c.displayName}</span>
                      <span className="block truncate text-xs text-muted-foreground">
                        {c.email}
                      </span>
                    </span>
                  </button>
                ))
              )}
            </div>
          </div>
        )}
      </div>

      <label className="block text-sm font-medium" htmlFor="teamgift-intro">
        Message d'invitation
        <textarea
          id="teamgift-intro"
          value={intro}
          onChange={(e) => setIntro(e.target.value.slice(0, MAX_INTRO))}
          placeholder="Motivez vos collègues à contribuer..."
          rows={3}
          className={fieldClass}
        />
        <span className="block text-right text-xs font-normal text-muted-foreground">
          {intro.length}/{MAX_INTRO}
        </span>
      </label>

      <label className="block text-sm font-medium" htmlFor="teamgift-deadline">
        Date et heure limite
        <input
          id="teamgift-deadline"
          type="datetime-local"
          value={deadline}
          min={minimum}
          onChange={(e) => setDeadline(e.target.value)}
          className={fieldClass}
        />
        {!deadlineOk && (
          <span className="mt-1 block text-xs font-normal text-red-600 dark:text-red-400">
            La date limite doit être dans le futur.
          </span>
        )}
      </label>

      <div>
        <p className="text-sm font-medium">Qui peut contribuer ?</p>
        <div role="tablist" aria-label="Qui peut contribuer ?" className="mt-2 flex gap-2">
          {(
            [
              ['organization', 'Organisation'],
              ['services', 'Services'],
              ['users', 'Personnes'],
            ] as const
          ).map(([key, label]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              onClick={() => setTab(key)}
              className={`rounded-full px-4 py-1.5 text-sm font-medium ${tab === key ? 'bg-primary text-white' : 'border border-border'}`}
            >
              {label}
            </button>
          ))}
        </div>
        <div className="mt-3 rounded-xl border border-border p-3 text-sm">
          {tab === 'organization' && (
            <p>Tous les membres actifs de l'organisation pourront contribuer.</p>
          )}
          {tab === 'services' &&
            (sortedServices.length === 0 ? (
              <p className="text-muted-foreground">Aucun service actif dans votre organisation</p>
            ) : (
              <div className="max-h-56 space-y-1 overflow-y-auto">
                {sortedServices.map((s) => (
                  <label key={s.id} className="flex items-center gap-2">
                    <input
                      type="checkbox"
                      checked={chosenServices.includes(s.id)}
                      onChange={() =>
                        setChosenServices((list) => toggleService(services, list, s.id))
                      }
                    />
                    {s.name}
                  </label>
                ))}
              </div>
            ))}
          {tab === 'users' && (
            <>
              <input
                value={peopleSearch}
                onChange={(e) => setPeopleSearch(e.target.value)}
                placeholder="Rechercher une personne..."
                aria-label="Rechercher une personne"
                className="mb-2 h-9 w-full rounded-lg border border-border bg-transparent px-3 text-sm outline-none"
              />
              {peopleMatches.length === 0 ? (
                <p className="text-muted-foreground">Aucune personne trouvée</p>
              ) : (
                <div className="max-h-56 space-y-1 overflow-y-auto">
                  {peopleMatches.map((c) => (
                    <label key={c.id} className="flex items-center gap-2">
                      <input
                        type="checkbox"
                        checked={chosenPeople.includes(c.id)}
                        onChange={() =>
                          setChosenPeople((list) =>
                            list.includes(c.id)
                              ? list.filter((id) => id !== c.id)
                              : [...list, c.id],
                          )
                        }
                      />
                      {c.displayName}
                    </label>
                  ))}
                </div>
              )}
            </>
          )}
          {tab !== 'organization' && (
            <p className="mt-2 text-xs text-muted-foreground">
              {selectionHint(chosenServices.length, chosenPeople.length)}
            </p>
          )}
        </div>
      </div>

      <button
        type="button"
        disabled={!canCreate || creating}
        onClick={() => void create()}
        className="w-full rounded-xl bg-indigo-600 px-4 py-3 text-sm font-semibold text-white disabled:opacity-50"
      >
        {creating ? 'Création en cours…' : 'Créer la cagnotte'}
      </button>
    </div>
  );
}

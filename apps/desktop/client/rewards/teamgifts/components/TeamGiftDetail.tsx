// One cagnotte: header, figures, information, progress, the actions of the member's role, the
// thank-you and the contributions.
import * as Dialog from '@radix-ui/react-dialog';
import { format } from 'date-fns';
import { fr } from 'date-fns/locale';
import { ArrowLeft, CheckCircle2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';

import { Avatar, errorMessage, initialsOf, useRequiredAuth } from '../../../core';
import { headerGradient, occasionOf } from '../services/occasions';
import {
  daysLeft,
  plural,
  type Contribution,
  type TeamGift,
  type ThankYou,
} from '../services/teamGiftModel';
import {
  createThankYou,
  sendTeamGift,
  subscribeToContributions,
  subscribeToTeamGift,
  subscribeToThankYou,
} from '../services/teamGiftService';
import { ContributionForm } from './ContributionForm';
import { OccasionIcon } from './OccasionIcon';

const longDate = (date: Date) => format(date, 'd MMMM yyyy', { locale: fr });
const MAX_THANKS = 500;

export function TeamGiftDetail({ id }: { id: string }) {
  const { orgId, uid } = useRequiredAuth();
  const navigate = useNavigate();
  const [gift, setGift] = useState<TeamGift | null | undefined>(undefined);
  const [contributions, setContributions] = useState<Contribution[] | undefined>(undefined);
  const [thanks, setThanks] = useState<ThankYou | null | undefined>(undefined);
  const [formOpen, setFormOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [sending, setSending] = useState(false);

  useEffect(() => {
    // A pot the member may not read (its beneficiary before it is sent) is as good as missing.
    const missing = () => setGift(null);
    const stops = [
      subscribeToTeamGift(orgId, id, setGift, missing),
      subscribeToContributions(orgId, id, setContributions, () => setContributions([])),
      subscribeToThankYou(orgId, id, setThanks, () => setThanks(null)),
    ];
    return () => stops.forEach((stop) => stop());
  }, [orgId, id]);

  if (gift === undefined || contributions === undefined || thanks === undefined) {
    return (
      <div className="mx-auto max-w-3xl space-y-4 p-6" aria-busy="true">
        <div className="h-40 animate-pulse rounded-2xl bg-surface" />
        <div className="h-24 animate-pulse rounded-2xl bg-surface" />
      </div>
    );
  }
  if (gift === null) {
    return (
      <div className="mx-auto max-w-3xl p-6 text-center">
        <p className="font-semibold">Cagnotte introuvable.</p>
        <Link
          to="/dashboard?tab=teamgifts"
          className="mt-2 inline-block text-sm text-primary hover:underline"
        >
          Retour aux cagnottes
        </Link>
      </div>
    );
  }

  const occasion = occasionOf(gift.occasionType);
  const isBeneficiary = gift.beneficiaryUid === uid;
  const isOrganiser = gift.organizerUid === uid;
  const isSent = gift.status === 'sent';
  const hasContributed = contributions.some((c) => c.contributorUid === uid);
  const share =
    gift.targetCount > 0 ? Math.round((gift.contributionCount / gift.targetCount) * 100) : 0;
  const barWidth = Math.min(100, gift.contributionCount > 0 ? Math.max(10, share) : share);

  const send = async () => {
    setSending(true);
    try {
      await sendTeamGift(orgId, gift.id);
      toast.success('Cagnotte envoyée au bénéficiaire');
      setConfirmOpen(false);
    } catch (error) {
      toast.error(errorMessage(error) || "Erreur lors de l'envoi.");
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="mx-auto max-w-3xl space-y-4 p-6">
      <header
        className="rounded-2xl p-6 text-white"
        style={{ background: headerGradient(gift.occasionType) }}
      >
        <button
          type="button"
          onClick={() => navigate('/dashboard?tab=teamgifts')}
          aria-label="Retour"
          className="mb-4 flex size-9 items-center justify-center rounded-full bg-white/20 hover:bg-white/30"
        >
          <ArrowLeft className="size-4" />
        </button>
        <div className="flex items-center gap-4">
          <OccasionIcon occasion={gift.occasionType} size={56} onColour />
          <div>
            <h1 className="text-2xl font-bold">{gift.name}</h1>
            <p className="text-white/90">
              {isBeneficiary ? occasion.label : `${occasion.label} pour ${gift.beneficiaryName}`}
            </p>
          </div>
        </div>
      </header>

      <div className="grid grid-cols-3 gap-3">
        <Tile value={String(gift.totalAmount)} caption="Veraz" />
        <Tile value={String(gift.contributionCount)} caption="Participants" />
        {isSent ? (
          <Tile value="Envoyee" caption="Cagnotte envoyee" />
        ) : (
          <Tile value={`${daysLeft(gift.deadline)}j`} caption="Restants" />
        )}
      </div>

      <section className="space-y-1 rounded-2xl border border-border bg-card p-4 text-sm text-card-foreground">
        <p>
          <span className="text-muted-foreground">Organisateur :</span>{' '}
          {gift.organizerName || 'Anonyme'}
        </p>
        <p>
          <span className="text-muted-foreground">Beneficiaire :</span> {gift.beneficiaryName}
        </p>
        {gift.deadline && (
          <p>
            <span className="text-muted-foreground">Date limite :</span> {longDate(gift.deadline)}
          </p>
        )}
        <p className="pt-2 italic">“{gift.introMessage}”</p>
      </section>

      <section className="rounded-2xl border border-border bg-card p-4 text-card-foreground">
        <div className="flex justify-between text-sm font-semibold">
          <span>Progression</span>
          <span>{gift.totalAmount} ɱ</span>
        </div>
        <div className="mt-2 h-3 overflow-hidden rounded-full bg-muted">
          <div className="h-full rounded-full bg-primary" style={{ width: `${barWidth}%` }} />
        </div>
        <p className="mt-2 text-xs text-muted-foreground">
          {`${gift.contributionCount} ${plural(gift.contributionCount, 'participant')} sur ${gift.targetCount} ${plural(gift.targetCount, 'invite')}`}
        </p>
      </section>

      {!isSent && (
        <section className="flex flex-wrap items-center gap-3">
          {hasContributed ? (
            <span className="inline-flex items-center gap-2 rounded-full bg-green-600/15 px-3 py-1.5 text-sm font-semibold text-green-700 dark:text-green-300">
              <CheckCircle2 className="size-4" aria-hidden />
              Contribution envoyée
            </span>
          ) : (
            !isBeneficiary &&
            !formOpen && (
              <button
                type="button"
                disabled={gift.status !== 'active'}
                onClick={() => setFormOpen(true)}
                className="rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
              >
                Contribuer
              </button>
            )
          )}
          {isOrganiser &&
            (gift.status === 'active' || gift.status === 'closed') &&
            gift.contributionCount > 0 && (
              <button
                type="button"
                onClick={() => setConfirmOpen(true)}
                className="rounded-xl border border-primary px-4 py-2 text-sm font-semibold text-primary"
              >
                {sending ? 'Envoi…' : 'Envoyer la cagnotte'}
              </button>
            )}
        </section>
      )}
      {formOpen && !hasContributed && !isSent && (
        <ContributionForm gift={gift} onClose={() => setFormOpen(false)} />
      )}

      {thanks ? (
        <section
          className="rounded-2xl border border-amber-400/60 bg-amber-400/10 p-4"
          data-testid="teamgift-thanks"
        >
          <p className="font-semibold">Merci de {gift.beneficiaryName || 'la bénéficiaire'}</p>
          <p className="mt-1 whitespace-pre-line text-sm">{thanks.message}</p>
        </section>
      ) : (
        isBeneficiary && isSent && <ThankYouForm gift={gift} />
      )}

      <section className="rounded-2xl border border-border bg-card p-4 text-card-foreground">
        <h2 className="mb-3 font-semibold">Contributions ({contributions.length})</h2>
        {contributions.length === 0 ? (
          <p className="text-sm text-muted-foreground">Aucune contribution pour le moment</p>
        ) : (
          <ul className="space-y-4">
            {contributions.map((c) => (
              <li key={c.id} className="flex gap-3" data-testid="teamgift-contribution">
                <Avatar
                  photoURL={c.contributorPhotoURL}
                  initials={initialsOf(c.contributorName)}
                  size={36}
                />
                <div className="min-w-0 flex-1">
                  <p className="flex justify-between gap-2 text-sm">
                    <span className="font-semibold">{c.contributorName}</span>
                    <span className="font-bold">{c.amount} ɱ</span>
                  </p>
                  <p className="whitespace-pre-line text-sm">{c.message}</p>
                  {c.mediaURL &&
                    (c.mediaType === 'video' ? (
                      <video
                        src={c.mediaURL}
                        muted
                        controls
                        preload="metadata"
                        className="mt-2 max-h-64 rounded-lg"
                      />
                    ) : (
                      <img
                        src={c.mediaURL}
                        alt=""
                        loading="lazy"
                        className="mt-2 max-h-64 rounded-lg"
                      />
                    ))}
                  {c.createdAt && (
                    <p className="mt-1 text-xs text-muted-foreground">{longDate(c.createdAt)}</p>
                  )}
                </div>
              </li>
            ))}
          </ul>
        )}
      </section>

      <Dialog.Root open={confirmOpen} onOpenChange={(open) => !sending && setConfirmOpen(open)}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content className="fixed left-1/2 top-1/2 z-50 w-[min(92vw,420px)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-2xl border border-border bg-background p-6 text-foreground shadow-2xl">
            <Dialog.Title className="text-lg font-bold">Envoyer la cagnotte ?</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">
              {`La cagnotte sera transférée à ${gift.beneficiaryName} et clôturée. Cette action est irréversible.`}
            </Dialog.Description>
            <div className="flex justify-end gap-2">
              <button
                type="button"
                disabled={sending}
                onClick={() => setConfirmOpen(false)}
                className="rounded-xl border border-border px-4 py-2 text-sm"
              >
                Annuler
              </button>
              <button
                type="button"
                disabled={sending}
                onClick={() => void send()}
                className="rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
              >
                {sending ? 'Envoi…' : `Envoyer ${gift.totalAmount} ɱ`}
              </button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

function Tile({ value, caption }: { value: string; caption: string }) {
  return (
    <div className="rounded-2xl border border-border bg-card p-4 text-center text-card-foreground">
      <p className="text-xl font-bold">{value}</p>
      <p className="text-xs text-muted-foreground">{caption}</p>
    </div>
  );
}

function ThankYouForm({ gift }: { gift: TeamGift }) {
  const { orgId, uid } = useRequiredAuth();
  const [open, setOpen] = useState(false);
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);
  if (!open) {
    return (
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="rounded-xl bg-amber-700 px-4 py-2 text-sm font-semibold text-white"
      >
        Écrire un mot de remerciement
      </button>
    );
  }
  const send = async () => {
    setBusy(true);
    try {
      await createThankYou(orgId, gift.id, uid, message.trim());
      toast.success('Merci envoyé 💛');
      setOpen(false);
    } catch (error) {
      toast.error(errorMessage(error) || "Erreur lors de l'envoi du remerciement.");
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="space-y-2 rounded-2xl border border-border bg-card p-4 text-card-foreground">
      <div className="flex items-center justify-between">
        <label htmlFor="teamgift-thanks" className="font-semibold">
          Votre message de remerciement
        </label>
        <button
          type="button"
          onClick={() => setOpen(false)}
          className="text-sm text-muted-foreground hover:underline"
        >
          Annuler
        </button>
      </div>
      <textarea
        id="teamgift-thanks"
        value={message}
        onChange={(e) => setMessage(e.target.value.slice(0, MAX_THANKS))}
        placeholder="Un mot pour vos collègues qui ont contribué…"
        rows={3}
        className="w-full rounded-xl border border-border bg-transparent p-3 text-sm outline-none focus:border-primary"
      />
      <div className="flex items-center justify-between">
        <span className="text-xs text-muted-foreground">
          {message.length}/{MAX_THANKS}
        </span>
        <button
          type="button"
          disabled={busy || message.trim() === ''}
          onClick={() => void send()}
          className="rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
        >
          {busy ? 'Envoi…' : 'Envoyer mon merci'}
        </button>
      </div>
    </section>
  );
}

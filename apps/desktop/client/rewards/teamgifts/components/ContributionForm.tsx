// "Votre contribution": amount within the balance (at most 500), a message, an optional photo or
// video uploaded first, then the callable.
import { ImagePlus, Minus, Plus, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { toast } from 'sonner';

import { errorMessage, useRequiredAuth } from '../../../core';
import {
  clampContribution,
  contributionMax,
  initialContribution,
  MAX_CONTRIBUTION,
  mediaExtension,
  mediaRefusal,
  type TeamGift,
} from '../services/teamGiftModel';
import { contributeToTeamGift, uploadContributionMedia } from '../services/teamGiftService';

const MAX_MESSAGE = 500;

export function ContributionForm({ gift, onClose }: { gift: TeamGift; onClose: () => void }) {
  const { orgId, uid, user } = useRequiredAuth();
  const balance = user.dovoVodir ?? 0;
  const max = contributionMax(balance);
  const [amount, setAmount] = useState(() => initialContribution(balance));
  const [typed, setTyped] = useState(() => String(initialContribution(balance)));
  const [message, setMessage] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [phase, setPhase] = useState<'idle' | 'upload' | 'send'>('idle');
  const [error, setError] = useState<string | null>(null);

  useEffect(
    () => () => {
      if (preview) URL.revokeObjectURL(preview);
    },
    [preview],
  );

  const setClamped = (value: number) => {
    const next = clampContribution(value, max);
    setAmount(next);
    setTyped(String(next));
  };
  const pick = (picked: File | undefined) => {
    if (!picked) return;
    const refusal = mediaRefusal(picked);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    setFile(picked);
    setPreview(URL.createObjectURL(picked));
  };
  const drop = () => {
    setFile(null);
    setPreview(null);
  };

  const submit = async () => {
    if (amount < 1) return setError('Montant minimum : 1 Mood');
    if (amount > max) return setError(`Maximum : ${max} ɱ`);
    if (!message.trim()) return setError('Écrivez un petit mot.');
    setError(null);
    let media: { url: string; path: string } | null = null;
    if (file) {
      setPhase('upload');
      try {
        media = await uploadContributionMedia(orgId, gift.id, uid, file, mediaExtension(file));
      } catch (failure) {
        toast.error(errorMessage(failure) || "L'upload du média a échoué.");
        setPhase('idle');
        return;
      }
    }
    setPhase('send');
    try {
      await contributeToTeamGift(orgId, gift.id, {
        amount,
        message: message.trim(),
        ...(media && file
          ? {
              mediaURL: media.url,
              mediaPath: media.path,
              mediaType: file.type.startsWith('video/') ? 'video' : 'photo',
            }
          : {}),
      });
      toast.success('Contribution envoyée 🎉');
      setMessage('');
      drop();
      onClose();
    } catch (failure) {
      setError(errorMessage(failure) || 'Erreur lors de la contribution.');
    } finally {
      setPhase('idle');
    }
  };

  const busy = phase !== 'idle';
  return (
    <section
      className="space-y-4 rounded-2xl border border-border bg-card p-4 text-card-foreground"
      data-testid="contribution-form"
    >
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">Votre contribution</h2>
        <button
          type="button"
          onClick={() => {
            drop();
            setError(null);
            onClose();
          }}
          className="text-sm text-muted-foreground hover:underline"
        >
          Annuler
        </button>
      </div>
      <div>
        <div className="flex items-center gap-3">
          <button
            type="button"
            aria-label="Moins"
            disabled={amount <= 1}
            onClick={() => setClamped(amount - 1)}
            className="flex size-9 items-center justify-center rounded-full border border-border disabled:opacity-40"
          >
            <Minus className="size-4" />
          </button>
          <input
            aria-label="Montant"
            inputMode="numeric"
            value={typed}
            onChange={(e) => {
              const digits = e.target.value.replace(/\D/g, '').slice(0, 5);
              setTyped(digits);
              setAmount(clampContribution(Number(digits), max));
            }}
            onBlur={() => setClamped(typed === '' ? 1 : Number(typed))}
            className="h-10 w-24 rounded-xl border border-border bg-transparent text-center text-lg font-bold"
          />
          <button
            type="button"
            aria-label="Plus"
            disabled={amount >= max}
            onClick={() => setClamped(amount + 1)}
            className="flex size-9 items-center justify-center rounded-full border border-border disabled:opacity-40"
          >
            <Plus className="size-4" />
          </button>
        </div>
        <p className="mt-1 text-xs text-muted-foreground">
          Solde : {balance} ɱ · Max : {MAX_CONTRIBUTION} ɱ
        </p>
      </div>
      <label className="block text-sm font-medium" htmlFor="contribution-message">
        Message *
        <textarea
          id="contribution-message"
          value={message}
          onChange={(e) => setMessage(e.target.value.slice(0, MAX_MESSAGE))}
          placeholder="Un petit mot pour le/la bénéficiaire…"
          rows={3}
          className="mt-1 w-full rounded-xl border border-border bg-transparent p-3 text-sm font-normal outline-none focus:border-primary"
        />
        <span className="block text-right text-xs font-normal text-muted-foreground">
          {message.length}/{MAX_MESSAGE}
        </span>
      </label>
      <div className="text-sm">
        <p className="font-medium">Photo ou vidéo (optionnel)</p>
        {preview && file ? (
          <div className="relative mt-2 inline-block">
            {file.type.startsWith('video/') ? (
              <video src={preview} muted className="max-h-40 rounded-lg" />
            ) : (
              <img src={preview} alt="" className="max-h-40 rounded-lg" />
            )}
            {file.type.startsWith('video/') && (
              <span className="absolute left-2 top-2 rounded bg-black/60 px-2 py-0.5 text-xs text-white">
                Vidéo
              </span>
            )}
            <button
              type="button"
              aria-label="Retirer le média"
              onClick={drop}
              className="absolute right-2 top-2 flex size-7 items-center justify-center rounded-full bg-black/60 text-white"
            >
              <X className="size-4" />
            </button>
          </div>
        ) : (
          <label className="mt-2 flex cursor-pointer flex-col items-center gap-1 rounded-xl border border-dashed border-border p-4 text-muted-foreground hover:border-primary">
            <ImagePlus className="size-5" aria-hidden />
            <span>Ajouter une photo ou vidéo</span>
            <span className="text-xs">50 Mo max · photo ou vidéo</span>
            <input
              type="file"
              accept="image/*,video/*"
              className="sr-only"
              onChange={(e) => {
                pick(e.target.files?.[0]);
                e.target.value = '';
              }}
            />
          </label>
        )}
      </div>
      {error && <p className="text-sm font-medium text-red-600 dark:text-red-400">{error}</p>}
      <button
        type="button"
        disabled={busy || !message.trim() || amount < 1}
        onClick={() => void submit()}
        className="w-full rounded-xl bg-indigo-600 px-4 py-2.5 text-sm font-semibold text-white disabled:opacity-50"
      >
        {phase === 'upload'
          ? 'Upload du média…'
          : phase === 'send'
            ? 'Envoi…'
            : `Contribuer ${amount} ɱ`}
      </button>
    </section>
  );
}

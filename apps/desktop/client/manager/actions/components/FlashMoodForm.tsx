import { CheckCircle2, Send } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';

import { useOrg, useRequiredAuth, useViewMode } from '../../../core';
import {
  createZerezUzor,
  FLASH_DURATIONS_HOURS,
  MAX_QUESTION_LENGTH,
  type FlashAudienceType,
  type FlashQuestionType,
} from '../../../mood';

const SENT_MESSAGE_MS = 1500;

/** The manager's form that sends a flash mood. */
export function FlashMoodForm({ onSent }: { onSent: () => void }) {
  const { orgId, uid, user } = useRequiredAuth();
  const { services } = useOrg();
  const { allowedServiceIds } = useViewMode();
  const [question, setQuestion] = useState('');
  const [type, setType] = useState<FlashQuestionType>('yes_no');
  const [audience, setAudience] = useState<FlashAudienceType>('organization');
  const [chosen, setChosen] = useState<string[]>([]);
  const [hours, setHours] = useState<number>(24);
  const [state, setState] = useState<'editing' | 'sending' | 'sent'>('editing');
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (state !== 'sent') return undefined;
    const timer = setTimeout(onSent, SENT_MESSAGE_MS);
    return () => clearTimeout(timer);
  }, [state, onSent]);

  const offered =
    user.role === 'admin' ? services : services.filter((s) => allowedServiceIds.includes(s.id));
  const blank = question.trim() === '';

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (blank || state !== 'editing') return;
    setState('sending');
    setError(null);
    createZerezUzor({
      orgId,
      createdBy: uid,
      createdByName: user.displayName,
      question,
      questionType: type,
      audienceType: audience,
      audienceServiceIds: chosen,
      expiryHours: hours,
    }).then(
      () => setState('sent'),
      (failure: unknown) => {
        console.error('[FlashMoodForm] creation failed:', failure);
        setState('editing');
        setError((failure as Error).message || "La question n'a pas pu être envoyée.");
      },
    );
  };

  if (state === 'sent') {
    return (
      <div
        role="status"
        className="flex flex-col items-center gap-2 rounded-2xl border border-border bg-card p-8 text-center"
      >
        <CheckCircle2 className="size-10 text-emerald-500" aria-hidden="true" />
        <p className="text-lg font-bold text-card-foreground">Question envoyée !</p>
        <p className="text-sm text-muted-foreground">Votre équipe va recevoir une notification</p>
      </div>
    );
  }

  const option = (selected: boolean) =>
    `rounded-xl border px-4 py-2 text-sm font-semibold transition-colors ${
      selected
        ? 'border-indigo-600 bg-indigo-600 text-white'
        : 'border-border bg-surface text-foreground hover:bg-accent'
    }`;

  return (
    <form
      onSubmit={submit}
      aria-label="Nouvelle question flash"
      className="space-y-5 rounded-2xl border border-border bg-card p-6"
    >
      <div className="space-y-2">
        <label htmlFor="flash-question" className="text-sm font-semibold text-card-foreground">
          Question
        </label>
        <textarea
          id="flash-question"
          value={question}
          maxLength={MAX_QUESTION_LENGTH}
          onChange={(event) => setQuestion(event.target.value.slice(0, MAX_QUESTION_LENGTH))}
          rows={3}
          placeholder="Ex. : Le télétravail du vendredi vous convient-il ?"
          className="w-full rounded-xl border border-input bg-background p-3 text-sm text-foreground"
        />
        <p className="text-right text-xs text-muted-foreground">{`${question.length}/${MAX_QUESTION_LENGTH}`}</p>
      </div>
      <fieldset className="space-y-2">
        <legend className="text-sm font-semibold text-card-foreground">Type de réponse</legend>
        <div className="flex gap-2">
          <button
            type="button"
            aria-pressed={type === 'yes_no'}
            className={option(type === 'yes_no')}
            onClick={() => setType('yes_no')}
          >
            Oui / Non
          </button>
          <button
            type="button"
            aria-pressed={type === 'rating'}
            className={option(type === 'rating')}
            onClick={() => setType('rating')}
          >
            Note 1 à 5
          </button>
        </div>
      </fieldset>
      <fieldset className="space-y-2">
        <legend className="text-sm font-semibold text-card-foreground">Audience</legend>
        <div className="flex gap-2">
          <button
            type="button"
            aria-pressed={audience === 'organization'}
            className={option(audience === 'organization')}
            onClick={() => setAudience('organization')}
          >
            Toute l&apos;organisation
          </button>
          <button
            type="button"
            aria-pressed={audience === 'services'}
            className={option(audience === 'services')}
            onClick={() => setAudience('services')}
          >
            Par services
          </button>
        </div>
        {audience === 'services' && (
          <div className="grid grid-cols-2 gap-2 pt-2">
            {offered.length === 0 && (
              <p className="text-sm text-muted-foreground">Aucun service disponible.</p>
            )}
            {offered.map((service) => (
              <label key={service.id} className="flex items-center gap-2 text-sm text-foreground">
                <input
                  type="checkbox"
                  checked={chosen.includes(service.id)}
                  onChange={(event) =>
                    setChosen((list) =>
                      event.target.checked
                        ? [...list, service.id]
                        : list.filter((id) => id !== service.id),
                    )
                  }
                />
                {service.name}
              </label>
            ))}
          </div>
        )}
      </fieldset>
      <fieldset className="space-y-2">
        <legend className="text-sm font-semibold text-card-foreground">Durée du sondage</legend>
        <div className="flex gap-2">
          {FLASH_DURATIONS_HOURS.map((duration) => (
            <button
              key={duration}
              type="button"
              aria-pressed={hours === duration}
              className={option(hours === duration)}
              onClick={() => setHours(duration)}
            >
              {`${duration}h`}
            </button>
          ))}
        </div>
      </fieldset>
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
      <button
        type="submit"
        disabled={blank || state === 'sending'}
        className="inline-flex items-center gap-2 rounded-xl bg-primary px-5 py-2.5 text-sm font-bold text-primary-foreground disabled:opacity-50"
      >
        <Send className="size-4" aria-hidden="true" />
        {state === 'sending' ? 'Envoi en cours...' : 'Envoyer la question'}
      </button>
    </form>
  );
}

import { Star, Users } from 'lucide-react';
import { useEffect, useState } from 'react';

import { useRequiredAuth } from '../../../core';
import { FLASH_REWARD, type FlashAnswer, type FlashMood } from '../services/flashModel';
import { submitZerezUzorResponse } from '../services/flashService';

const YES_NO: readonly { answer: FlashAnswer; label: string; colour: string }[] = [
  { answer: 'yes', label: 'Oui', colour: '#22C55E' },
  { answer: 'no', label: 'Non', colour: '#EF4444' },
  { answer: 'no_opinion', label: 'Sans avis', colour: '#94A3B8' },
];
const MARKS = [1, 2, 3, 4, 5] as const;
const REWARD_SCREEN_MS = 2200;

interface FlashMoodCardProps {
  poll: FlashMood;
  /** Called once the card has answered (as soon as the answer is saved). */
  onAnswered?: () => void;
  /** Called when the reward screen is over. */
  onFinished?: () => void;
}

/** The dark card that asks the member a flash mood and thanks them with the reward. */
export function FlashMoodCard({ poll, onAnswered, onFinished }: FlashMoodCardProps) {
  const { orgId, uid, user } = useRequiredAuth();
  const [chosen, setChosen] = useState<FlashAnswer | null>(null);
  const [state, setState] = useState<'question' | 'sending' | 'thanked' | 'closed'>('question');
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (state !== 'thanked') return undefined;
    const timer = setTimeout(() => {
      setState('closed');
      onFinished?.();
    }, REWARD_SCREEN_MS);
    return () => clearTimeout(timer);
  }, [state, onFinished]);

  const choose = (answer: FlashAnswer) => {
    setChosen(answer);
    setState('sending');
    setError(null);
    submitZerezUzorResponse(orgId, poll, uid, answer, user.primaryServiceId).then(
      () => {
        setState('thanked');
        onAnswered?.();
      },
      (failure: unknown) => {
        console.error('[FlashMoodCard] answer failed:', failure);
        setChosen(null);
        setState('question');
        setError("Ta réponse n'a pas pu être enregistrée. Réessaie.");
      },
    );
  };

  if (state === 'closed') return null;
  if (state === 'thanked') {
    return (
      <section
        data-testid="flash-reward"
        aria-live="polite"
        className="flex w-full max-w-md flex-col items-center gap-2 rounded-2xl bg-white/5 p-8 text-center text-white"
      >
        <p className="text-2xl font-bold">Merci !</p>
        <p className="text-3xl font-extrabold text-amber-300">{`+${FLASH_REWARD} Veraz`}</p>
        <p className="text-sm text-white/80">Récompense ZerezUzor</p>
        <div className="mt-3 h-1.5 w-full overflow-hidden rounded-full bg-white/10">
          <div className="h-full rounded-full bg-amber-300 [animation:flash-reward-fill_1.6s_ease-out_forwards]" />
        </div>
      </section>
    );
  }

  const sending = state === 'sending';
  return (
    <section
      data-testid="flash-mood-card"
      aria-label="ZerezUzor"
      className="flex w-full max-w-xl flex-col items-center gap-5 text-center text-white"
    >
      <div className="flex w-full items-center justify-between gap-3">
        <span className="text-xs font-bold uppercase tracking-widest text-indigo-300">
          ZerezUzor
        </span>
        <span className="inline-flex items-center gap-1 rounded-full bg-amber-400/15 px-3 py-1 text-xs font-semibold text-amber-200">
          {`+${FLASH_REWARD}`} <span aria-hidden="true">ɱ</span>
          <span className="sr-only">Veraz</span> en répondant
        </span>
      </div>
      <p className="inline-flex items-center gap-1.5 text-sm text-white/80">
        <Users className="size-4" aria-hidden="true" />
        {poll.createdByName}
      </p>
      <h2 className="text-2xl font-bold leading-snug">{poll.question}</h2>
      {poll.questionType === 'rating' ? (
        <div className="space-y-3">
          <p className="text-sm text-white/80">Donnez une note de 1 à 5</p>
          <div className="flex gap-2">
            {MARKS.map((mark) => (
              <button
                key={mark}
                type="button"
                disabled={sending}
                onClick={() => choose(mark)}
                className="flex size-14 flex-col items-center justify-center rounded-xl bg-white/10 text-lg font-bold transition hover:bg-white/20 disabled:opacity-60"
                style={
                  chosen === mark ? { backgroundColor: '#F59E0B', color: '#111827' } : undefined
                }
              >
                <Star className="size-4" aria-hidden="true" />
                {mark}
              </button>
            ))}
          </div>
        </div>
      ) : (
        <div className="flex flex-wrap justify-center gap-3">
          {YES_NO.map((option) => (
            <button
              key={option.label}
              type="button"
              disabled={sending}
              onClick={() => choose(option.answer)}
              className="min-w-28 rounded-xl border-2 px-5 py-3 text-base font-bold transition hover:bg-white/10 disabled:opacity-60"
              style={{
                borderColor: option.colour,
                backgroundColor: chosen === option.answer ? option.colour : 'transparent',
                color: chosen === option.answer ? '#0f172a' : '#fff',
              }}
            >
              {option.label}
            </button>
          ))}
        </div>
      )}
      {error && (
        <p role="alert" className="text-sm text-red-300">
          {error}
        </p>
      )}
    </section>
  );
}

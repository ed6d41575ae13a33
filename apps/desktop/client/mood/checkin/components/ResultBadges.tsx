import { Check, Coins } from 'lucide-react';

/** "Enregistré" and the coins the week earns. */
export function ResultBadges({ reward }: { reward: number }) {
  return (
    <div className="flex flex-wrap items-center justify-center gap-2">
      <span className="inline-flex items-center gap-1 rounded-full bg-emerald-500/15 px-3 py-1 text-sm font-semibold text-emerald-500 light:text-emerald-700">
        <Check className="size-4" aria-hidden="true" /> Enregistré
      </span>
      <span className="inline-flex items-center gap-1 rounded-full bg-amber-500/15 px-3 py-1 text-sm font-semibold text-amber-500 light:text-amber-700">
        <Coins className="size-4" aria-hidden="true" /> +{reward} ɱ
      </span>
    </div>
  );
}

import { Heart, Play } from 'lucide-react';
import type { ReactNode } from 'react';
import { Link } from 'react-router-dom';

/** The dark panel that holds the check-in invitation or the flash-mood card. */
export function DarkPanel({ children }: { children: ReactNode }) {
  return (
    <div
      data-testid="mood-dark-panel"
      className="mx-auto flex max-h-[560px] min-h-[320px] w-full max-w-[800px] items-center justify-center rounded-2xl p-8"
      style={{ background: 'linear-gradient(180deg, #1a1a2e 0%, #16213e 50%, #0f172a 100%)' }}
    >
      {children}
    </div>
  );
}

/** The card that opens this week's check-in. */
export function CheckinInvitation() {
  return (
    <Link
      to="/checkin"
      data-testid="checkin-invitation"
      className="flex w-full max-w-md flex-col items-center gap-3 rounded-2xl p-8 text-center text-white shadow-xl transition-transform hover:scale-[1.02]"
      style={{ background: 'linear-gradient(135deg, #6366F1 0%, #8B5CF6 100%)' }}
    >
      <Heart className="size-12 animate-pulse" fill="currentColor" aria-hidden="true" />
      <span className="text-xl font-bold">Check-in de la semaine</span>
      <span className="text-sm text-white/90">Donnez votre ressenti pour cette semaine</span>
      <span className="mt-2 inline-flex items-center gap-2 rounded-full bg-white/20 px-4 py-2 text-sm font-semibold">
        <Play className="size-4" fill="currentColor" aria-hidden="true" />
        Répondre
      </span>
    </Link>
  );
}

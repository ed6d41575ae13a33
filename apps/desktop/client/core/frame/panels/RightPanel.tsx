import { ChevronLeft, ChevronRight, Trophy } from 'lucide-react';

import { useFrameSlots } from '../slots';

export const RIGHT_PANEL_WIDTH = 280;

/** The toggle button and the ranking panel that slides in from the right. */
export function RightPanel({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  const { RankingPanel } = useFrameSlots();
  return (
    <>
      <button
        type="button"
        onClick={onToggle}
        title={open ? 'Masquer le panneau' : 'Afficher le panneau'}
        aria-label={open ? 'Masquer le panneau' : 'Afficher le panneau'}
        aria-expanded={open}
        style={{ top: 104, right: open ? 288 : 8 }}
        className="fixed z-40 flex h-10 items-center gap-0.5 rounded-xl border border-panel-border bg-panel px-2 text-amber-500 shadow-md transition-[right] duration-300 hover:border-primary/40"
      >
        <Trophy className="h-4 w-4" aria-hidden />
        {open ? (
          <ChevronRight className="h-4 w-4 text-muted-foreground" aria-hidden />
        ) : (
          <ChevronLeft className="h-4 w-4 text-muted-foreground" aria-hidden />
        )}
      </button>
      <aside
        aria-label="Classements"
        aria-hidden={!open}
        style={{ width: RIGHT_PANEL_WIDTH, transform: open ? 'translateX(0)' : 'translateX(100%)' }}
        className="fixed inset-y-0 right-0 z-30 overflow-y-auto border-l border-panel-border bg-panel transition-transform duration-300"
      >
        {open && RankingPanel && <RankingPanel />}
      </aside>
    </>
  );
}

import { Sparkles } from 'lucide-react';
import { useMemo, useState } from 'react';
import { Link } from 'react-router-dom';

import type { CategoryKey } from '../../checkin/services/categories';
import { useCheckinHistory } from '../../history/hooks/useCheckinHistory';
import { dimensionOf, GLOBAL_COLOUR, MOOD_DIMENSIONS } from '../services/dimensions';
import { dimensionWeeklySeries, globalWeeklySeries } from '../services/moodSeries';
import { DimensionTiles } from './DimensionTiles';
import { MoodChart } from './MoodChart';
import { MoodChangeChip, MoodRing, type AwayStatus } from './MoodRing';
import { SectionHeading } from './SectionHeading';

/** The member's own mood over the weeks: ring, chart and dimension tiles. */
export function MoodView({ showCheckinButton }: { showCheckinButton: boolean }) {
  const year = useCheckinHistory(52);
  const recent = useCheckinHistory(24);
  const [selected, setSelected] = useState<CategoryKey | null>(null);
  const toggle = (key: CategoryKey) => setSelected((current) => (current === key ? null : key));

  const global = useMemo(() => globalWeeklySeries(year.checkins), [year.checkins]);
  const dimensionPoints = useMemo(
    () => (selected ? dimensionWeeklySeries(recent.checkins, selected) : null),
    [recent.checkins, selected],
  );
  const colour = selected ? dimensionOf(selected).colour : GLOBAL_COLOUR;
  const newest = recent.checkins[0]?.status;
  const away: AwayStatus = newest === 'on_leave' ? 'on_leave' : newest === 'sick' ? 'sick' : null;
  const isLoading = year.isLoading || recent.isLoading;

  return (
    <div className="space-y-4" data-testid="mood-view">
      <section className="space-y-5 rounded-2xl border border-border bg-card p-5">
        <div className="flex flex-wrap gap-2" role="group" aria-label="Dimension affichée">
          <Chip label="Global" selected={selected === null} onClick={() => setSelected(null)} />
          {MOOD_DIMENSIONS.map((dimension) => (
            <Chip
              key={dimension.key}
              label={dimension.label}
              colour={dimension.colour}
              selected={selected === dimension.key}
              onClick={() => toggle(dimension.key)}
            />
          ))}
        </div>
        {isLoading ? (
          <div
            className="flex flex-col items-center gap-3"
            aria-busy="true"
            aria-label="Chargement de ton mood"
          >
            <div className="size-32 animate-pulse rounded-full bg-surface" />
            <div className="h-4 w-40 animate-pulse rounded bg-surface" />
          </div>
        ) : (
          <div className="flex flex-col items-center gap-3">
            <MoodRing value={global.currentWeekAvg} colour={colour} away={away} />
            <MoodChangeChip delta={global.delta} away={away} />
            {showCheckinButton && (
              <Link
                to="/checkin"
                className="inline-flex items-center gap-2 rounded-full bg-primary px-4 py-2 text-sm font-semibold text-primary-foreground hover:opacity-90"
              >
                <Sparkles className="size-4" aria-hidden="true" />
                Donne ton mood
              </Link>
            )}
          </div>
        )}
      </section>
      <section className="space-y-3 rounded-2xl border border-border bg-card p-5">
        <SectionHeading
          title={selected ? dimensionOf(selected).label : 'Évolution'}
          link={{ to: '/history', label: "Voir l'historique" }}
        />
        {isLoading ? (
          <div className="h-[200px] animate-pulse rounded-xl bg-surface" />
        ) : (
          <MoodChart points={dimensionPoints ?? global.points} colour={colour} />
        )}
      </section>
      {!recent.isLoading && (
        <DimensionTiles checkins={recent.checkins} selected={selected} onSelect={toggle} />
      )}
    </div>
  );
}

interface ChipProps {
  label: string;
  colour?: string;
  selected: boolean;
  onClick: () => void;
}

function Chip({ label, colour, selected, onClick }: ChipProps) {
  // A selected dimension is tinted and framed in its colour; the text keeps the page's colour,
  // readable on both themes.
  const tinted = selected && colour;
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      className={`rounded-full border px-3 py-1 text-xs font-semibold transition-colors ${
        selected
          ? tinted
            ? 'text-foreground'
            : 'border-transparent bg-foreground text-background'
          : 'border-border bg-surface text-foreground/75 hover:text-foreground light:text-gray-700'
      }`}
      style={tinted ? { backgroundColor: `${colour}33`, borderColor: colour } : undefined}
    >
      {label}
    </button>
  );
}

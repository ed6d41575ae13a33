import type { Checkin } from '../../checkin/services/checkinModel';
import type { CategoryKey } from '../../checkin/services/categories';
import { MOOD_DIMENSIONS } from '../services/dimensions';
import { barColour } from '../services/moodSeries';

interface DimensionTilesProps {
  /** The newest check-ins, newest first. */
  checkins: readonly Checkin[];
  selected: CategoryKey | null;
  onSelect: (key: CategoryKey) => void;
}

const withAnswers = (checkin: Checkin) =>
  checkin.status === 'working' && checkin.answers !== undefined;

/** One tile per dimension of the newest working check-in, with its last eight answers. */
export function DimensionTiles({ checkins, selected, onSelect }: DimensionTilesProps) {
  const answered = checkins.filter(withAnswers);
  const latest = answered[0];
  if (!latest) return null;
  const recent = answered.slice(0, 8).reverse();
  const dimensions = MOOD_DIMENSIONS.filter((d) => latest.answers?.[d.key] !== undefined);
  return (
    <div className="grid grid-cols-5 gap-3" data-testid="dimension-tiles">
      {dimensions.map((dimension) => {
        const isSelected = selected === dimension.key;
        const value = latest.answers![dimension.key]!;
        return (
          <button
            key={dimension.key}
            type="button"
            aria-pressed={isSelected}
            onClick={() => onSelect(dimension.key)}
            className="min-w-0 space-y-2 rounded-xl border border-border bg-card p-3 text-left transition-colors hover:bg-surface"
            style={
              isSelected
                ? { borderColor: dimension.colour, backgroundColor: `${dimension.colour}1a` }
                : undefined
            }
          >
            <span
              className={`flex items-center gap-1.5 text-xs font-semibold ${
                isSelected ? 'text-foreground' : 'text-muted-foreground light:text-gray-700'
              }`}
            >
              <span
                className="size-2 shrink-0 rounded-full"
                style={{ backgroundColor: dimension.colour }}
                aria-hidden="true"
              />
              {dimension.label}
            </span>
            <span className="block text-lg font-bold text-foreground">
              {value}
              <span className="text-xs font-normal text-muted-foreground">/5</span>
            </span>
            {answered.length >= 2 && (
              <span className="flex h-8 items-end gap-0.5" aria-hidden="true">
                {recent.map((checkin, i) => {
                  const answer = checkin.answers?.[dimension.key];
                  const height = Math.max(answer === undefined ? 0 : (answer / 5) * 100, 12);
                  return (
                    <span
                      key={checkin.id}
                      className="flex-1 rounded-sm"
                      style={{
                        height: `${height}%`,
                        backgroundColor: barColour(answer),
                        opacity: i === recent.length - 1 ? 1 : 0.4,
                      }}
                    />
                  );
                })}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

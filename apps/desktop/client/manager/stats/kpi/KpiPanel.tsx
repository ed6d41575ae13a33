import {
  Activity,
  BookOpen,
  Calendar,
  ChevronLeft,
  ChevronRight,
  Gauge,
  Heart,
  Lightbulb,
  Shield,
  Target,
  TrendingUp,
  Users,
  X,
  type LucideIcon,
} from 'lucide-react';

import { useKpiBibli } from './KpiBibliProvider';
import { colors, KPI_HELP_CONTENT, type KpiHelp, type KpiIconName } from './kpiLibrary';

export const KPI_PANEL_WIDTH = 340;

// "smile" is drawn as a heart; any other name as activity.
const ICONS: Record<KpiIconName, LucideIcon> = {
  gauge: Gauge,
  activity: Activity,
  smile: Heart,
  heart: Heart,
  users: Users,
  target: Target,
  shield: Shield,
  'trending-up': TrendingUp,
  calendar: Calendar,
};

function HelpCard({ help }: { help: KpiHelp }) {
  const Icon = ICONS[help.icon] ?? Activity;
  return (
    <article className="space-y-3 rounded-2xl border border-panel-border bg-card p-4">
      <header className="flex items-center gap-3">
        <span
          className="flex size-9 items-center justify-center rounded-xl"
          style={{ backgroundColor: `${help.color}20`, color: help.color }}
        >
          <Icon className="size-5" aria-hidden="true" />
        </span>
        <h3 className="font-semibold text-card-foreground">{help.title}</h3>
      </header>
      <p className="text-sm text-muted-foreground">{help.description}</p>
      {help.threshold && (
        <p className="rounded-lg bg-surface px-3 py-2 text-xs text-foreground">
          Seuil médian :{' '}
          <strong>
            {help.threshold.value}
            {help.threshold.unit}
          </strong>{' '}
          — en dessous = action requise
        </p>
      )}
      {help.formula && (
        <p
          className="rounded-lg px-3 py-2 font-mono text-xs"
          style={{ color: '#A5B4FC', backgroundColor: colors.brand.primaryBg }}
        >
          <span className="text-foreground">{help.formula}</span>
        </p>
      )}
      <h4 className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">
        Interprétation
      </h4>
      <ul className="space-y-1.5">
        {help.bands.map((band) => (
          <li key={band.range} className="flex items-start gap-2 text-xs">
            <span
              className="shrink-0 rounded-md px-1.5 py-0.5 font-semibold text-foreground"
              style={{ backgroundColor: `${band.color}20`, border: `1px solid ${band.color}` }}
            >
              {band.range}
            </span>
            <span className="text-foreground">
              <strong>{band.label}</strong> — {band.description}
            </span>
          </li>
        ))}
      </ul>
      {help.tips.length > 0 && (
        <>
          <h4 className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">
            Conseils
          </h4>
          <ul className="space-y-1">
            {help.tips.map((tip) => (
              <li key={tip} className="flex items-start gap-2 text-xs text-foreground">
                <Lightbulb
                  className="mt-0.5 size-3.5 shrink-0"
                  style={{ color: '#FBBF24' }}
                  aria-hidden="true"
                />
                {tip}
              </li>
            ))}
          </ul>
        </>
      )}
    </article>
  );
}

/** The KPI library, fixed at the right, and its small reopen button. */
export function KpiPanel() {
  const { activeKeys, isOpen, open, close } = useKpiBibli();
  return (
    <>
      <aside
        aria-label="Bibliothèque KPIs"
        aria-hidden={!isOpen}
        style={{ width: KPI_PANEL_WIDTH, transform: isOpen ? 'none' : 'translateX(100%)' }}
        className={`fixed inset-y-0 right-0 z-30 overflow-y-auto border-l border-panel-border bg-panel transition-transform duration-200 ${isOpen ? '' : 'invisible'}`}
      >
        <header className="sticky top-0 z-10 flex h-20 items-center justify-between border-b border-panel-border bg-panel px-4">
          <h2 className="flex items-center gap-2 font-semibold text-foreground">
            <BookOpen className="size-5 text-primary" aria-hidden="true" />
            Bibliothèque KPIs
          </h2>
          <button
            type="button"
            onClick={close}
            aria-label="Fermer"
            className="flex size-8 items-center justify-center rounded-full bg-surface text-foreground"
          >
            <X className="size-4" aria-hidden="true" />
          </button>
        </header>
        <div className="space-y-4 p-4">
          {activeKeys.map((key) => (
            <HelpCard key={key} help={KPI_HELP_CONTENT[key]} />
          ))}
        </div>
      </aside>
      {activeKeys.length > 0 && (
        <button
          type="button"
          title={isOpen ? 'Masquer' : 'Bibliothèque KPIs'}
          aria-label={isOpen ? 'Masquer' : 'Bibliothèque KPIs'}
          onClick={() => (isOpen ? close() : open(activeKeys))}
          style={{ top: 104, right: isOpen ? 348 : 8 }}
          className="fixed z-30 flex items-center gap-0.5 rounded-full border border-panel-border bg-card px-2 py-1.5 text-primary shadow transition-[right] duration-200"
        >
          <BookOpen className="size-4" aria-hidden="true" />
          {isOpen ? (
            <ChevronRight className="size-3" aria-hidden="true" />
          ) : (
            <ChevronLeft className="size-3" aria-hidden="true" />
          )}
        </button>
      )}
    </>
  );
}

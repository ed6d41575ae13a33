import { Clock, Music, Sparkles, Star } from 'lucide-react';

import { useOrg } from '../../../core';
import { SCOPE_PANEL_WIDTH } from '../../stats/layout/ScopeTreePanel';

export type ActionKey = 'zerezuzor-create' | 'zerezuzor-history' | 'blindtest' | 'quiz';

const ENTRIES = [
  {
    key: 'zerezuzor-create',
    label: 'Question ZerezUzor',
    description: 'Sondage rapide',
    Icon: Sparkles,
    color: '#22C55E',
    adminOnly: false,
  },
  {
    key: 'zerezuzor-history',
    label: 'Historique ZerezUzor',
    description: 'Résultats des sondages',
    Icon: Clock,
    color: '#22C55E',
    adminOnly: false,
  },
  {
    key: 'blindtest',
    label: 'Créer un Blindtest',
    description: 'Quiz musical en temps réel',
    Icon: Music,
    color: '#6366F1',
    adminOnly: true,
  },
  {
    key: 'quiz',
    label: 'Créer un Quiz',
    description: "Questions d'estimation",
    Icon: Star,
    color: '#F59E0B',
    adminOnly: true,
  },
] as const;

/** The left panel of the actions page: one entry per action the member may launch. */
export function ActionsMenu({
  value,
  onChange,
  isAdmin,
}: {
  value: ActionKey | null;
  onChange: (key: ActionKey) => void;
  isAdmin: boolean;
}) {
  const { org } = useOrg();
  return (
    <nav
      aria-label="Actions"
      style={{ width: SCOPE_PANEL_WIDTH }}
      className="fixed inset-y-0 left-[72px] z-20 overflow-y-auto border-r border-panel-border bg-panel"
    >
      <div className="flex h-20 items-center border-b border-panel-border px-5">
        <p className="truncate text-lg font-bold text-foreground">{org?.name || 'Actions'}</p>
      </div>
      <div
        role="tablist"
        aria-orientation="vertical"
        aria-label="Actions"
        className="space-y-1 p-3"
      >
        {ENTRIES.filter((entry) => isAdmin || !entry.adminOnly).map((entry) => {
          const selected = value === entry.key;
          return (
            <button
              key={entry.key}
              type="button"
              role="tab"
              aria-selected={selected}
              onClick={() => onChange(entry.key)}
              className="flex w-full items-center gap-3 rounded-xl p-2.5 text-left"
              style={selected ? { backgroundColor: `${entry.color}12` } : undefined}
            >
              <span
                className="flex size-9 shrink-0 items-center justify-center rounded-lg"
                style={{ backgroundColor: `${entry.color}15` }}
              >
                <entry.Icon className="size-5" style={{ color: entry.color }} aria-hidden="true" />
              </span>
              <span className="min-w-0">
                <span
                  className={`block text-sm font-semibold ${selected ? 'text-indigo-700 dark:text-indigo-300' : 'text-foreground'}`}
                >
                  {entry.label}
                </span>
                <span className="block text-xs text-muted-foreground">{entry.description}</span>
              </span>
            </button>
          );
        })}
      </div>
    </nav>
  );
}

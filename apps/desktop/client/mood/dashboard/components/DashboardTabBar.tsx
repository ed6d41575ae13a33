import type { DashboardTabKey } from '../../../core';
import { useTabIntroductions } from '../hooks/useTabIntroductions';
import { DASHBOARD_TABS } from '../services/dashboardTabs';

interface DashboardTabBarProps {
  current: DashboardTabKey;
  onChoose: (key: DashboardTabKey) => void;
}

/** The buttons of the tabs that have one, in their order. */
export function DashboardTabBar({ current, onChoose }: DashboardTabBarProps) {
  const { showsDot, markClicked } = useTabIntroductions();
  return (
    <div
      role="tablist"
      aria-label="Sections du tableau de bord"
      className="flex flex-wrap gap-1 rounded-2xl bg-surface p-1"
    >
      {DASHBOARD_TABS.filter((tab) => tab.label).map((tab) => {
        const Icon = tab.icon;
        const active = tab.key === current;
        const dot = showsDot(tab.introductionKey);
        return (
          <button
            key={tab.key}
            type="button"
            role="tab"
            id={`dashboard-tab-${tab.key}`}
            aria-selected={active}
            aria-controls="dashboard-tab-panel"
            onClick={() => {
              if (dot && tab.introductionKey) markClicked(tab.introductionKey);
              onChoose(tab.key);
            }}
            className={`relative flex items-center gap-2 rounded-xl px-4 py-2 text-sm font-semibold transition-colors ${
              active
                ? 'bg-card text-card-foreground shadow-md'
                : 'text-muted-foreground hover:text-foreground'
            }`}
          >
            {Icon && <Icon className="size-4" aria-hidden="true" />}
            {tab.label}
            {dot && (
              <span
                data-testid="tab-feature-dot"
                aria-hidden="true"
                className="absolute right-1 top-1 h-2 w-2 rounded-full bg-pink-500 [animation:feature-dot-pulse_1.6s_ease-in-out_infinite]"
              />
            )}
          </button>
        );
      })}
    </div>
  );
}

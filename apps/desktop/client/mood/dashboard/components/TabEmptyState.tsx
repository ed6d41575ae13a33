import type { DashboardTab } from '../services/dashboardTabs';

/** A tab whose feature has nothing to show (or is not available yet). */
export function TabEmptyState({ tab }: { tab: DashboardTab }) {
  const Icon = tab.icon;
  return (
    <div
      data-testid="tab-empty-state"
      className="flex flex-col items-center gap-2 rounded-2xl border border-border bg-card p-10 text-center"
    >
      {Icon && <Icon className="size-10 text-muted-foreground" aria-hidden="true" />}
      <p className="font-semibold text-card-foreground">{tab.empty.title}</p>
      <p className="text-sm text-muted-foreground">{tab.empty.text}</p>
    </div>
  );
}

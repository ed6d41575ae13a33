import { useFrameSlots } from '../../../core';
import { useDashboardTab } from '../hooks/useDashboardTab';
import { tabOf } from '../services/dashboardTabs';
import { DashboardTabBar } from './DashboardTabBar';
import { MoodTab } from './MoodTab';
import { TabEmptyState } from './TabEmptyState';

/** The page `/dashboard`: the member's home, one tab at a time. */
export function DashboardPage() {
  const [tab, chooseTab] = useDashboardTab();
  const { dashboardTabs } = useFrameSlots();
  const FeatureTab = tab === 'mood' ? MoodTab : dashboardTabs[tab];
  return (
    <div className="mx-auto w-full max-w-5xl space-y-6">
      <DashboardTabBar current={tab} onChoose={chooseTab} />
      <div
        id="dashboard-tab-panel"
        role="tabpanel"
        aria-labelledby={tab === 'teamgifts' ? undefined : `dashboard-tab-${tab}`}
        aria-label={tab === 'teamgifts' ? 'Cagnottes' : undefined}
        data-tab={tab}
      >
        {FeatureTab ? <FeatureTab /> : <TabEmptyState tab={tabOf(tab)} />}
      </div>
    </div>
  );
}

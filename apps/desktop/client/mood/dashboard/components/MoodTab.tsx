import { useCheckinStatus } from '../../checkin/hooks/useCheckinStatus';
import { CheckinInvitation, DarkPanel } from './CheckinInvitation';
import { MoodView } from './MoodView';

/** The "Mood" tab: the check-in invitation, else the member's mood over the weeks. */
export function MoodTab() {
  const status = useCheckinStatus();
  if (status.isLoading) {
    return (
      <div
        className="h-80 animate-pulse rounded-2xl bg-surface"
        aria-busy="true"
        aria-label="Chargement"
      />
    );
  }
  if (status.canCheckin && !status.hasCheckedInThisWeek) {
    return (
      <DarkPanel>
        <CheckinInvitation />
      </DarkPanel>
    );
  }
  return <MoodView showCheckinButton={!status.hasCheckedInThisWeek && status.isCheckinDay} />;
}

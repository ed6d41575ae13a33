import { useCallback, useState } from 'react';

import { useCheckinStatus } from '../../checkin/hooks/useCheckinStatus';
import { FlashMoodCard } from '../../flash/components/FlashMoodCard';
import { usePendingFlashMood } from '../../flash/hooks/usePendingFlashMood';
import type { FlashMood } from '../../flash/services/flashModel';
import { CheckinInvitation, DarkPanel } from './CheckinInvitation';
import { MoodView } from './MoodView';

/**
 * The "Mood" tab: the check-in invitation, else the pending flash mood, else the member's mood
 * over the weeks. A card just answered stays for its reward screen.
 */
export function MoodTab() {
  const status = useCheckinStatus();
  const flash = usePendingFlashMood();
  const [thanking, setThanking] = useState<FlashMood | null>(null);
  const finished = useCallback(() => setThanking(null), []);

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
  const poll = thanking ?? (status.hasCheckedInThisWeek ? flash.pending : null);
  if (poll) {
    return (
      <DarkPanel>
        <FlashMoodCard
          key={poll.id}
          poll={poll}
          onAnswered={() => setThanking(poll)}
          onFinished={finished}
        />
      </DarkPanel>
    );
  }
  return <MoodView showCheckinButton={!status.hasCheckedInThisWeek && status.isCheckinDay} />;
}

// The places where feature areas plug into the member frame. Each one stays empty (or returns no
// data) until its feature is built; the frame works without them.
import type { ReactNode } from 'react';

import type {
  AgendaChallengeSource,
  AgendaEventSource,
  AgendaGameSource,
} from './agenda/agendaItems';

/** The member's pulse for the top bar chip: score, previous score and level, or null. */
export interface PulseChipData {
  moodScore: number;
  previousScore?: number | null;
  levelLabel: string;
  levelColor: string;
}

export function useFramePulse(): PulseChipData | null {
  return null;
}

/** Coins gained or spent this week, for the wallet chip; null until the wallet is built. */
export function useFrameWeeklyCoinChange(): number | null {
  return null;
}

export function useFrameUnreadNotificationsCount(): number {
  return 0;
}

export function useAgendaEvents(): AgendaEventSource[] {
  return EMPTY;
}

export function useAgendaGames(): AgendaGameSource[] {
  return EMPTY;
}

export function useAgendaChallenges(): AgendaChallengeSource[] {
  return EMPTY;
}

/** Names and pictures of the organisation's members, by user id. */
export function useFrameUserNames(): ReadonlyMap<
  string,
  { name: string; photoURL?: string | null }
> {
  return NO_NAMES;
}

const EMPTY: never[] = [];
const NO_NAMES = new Map<string, { name: string; photoURL?: string | null }>();

export function WallPanelContent(): ReactNode {
  return <SlotNotice title="Mur d'humeur" text="Le mur d'humeur n'est pas encore disponible." />;
}

export function RankingPanelContent(): ReactNode {
  return <SlotNotice title="Classements" text="Les classements ne sont pas encore disponibles." />;
}

function SlotNotice({ title, text }: { title: string; text: string }) {
  return (
    <div className="p-5">
      <h2 className="mb-2 text-sm font-semibold">{title}</h2>
      <p className="text-xs leading-relaxed text-muted-foreground">{text}</p>
    </div>
  );
}

export function NotificationList(_props: { onClose: () => void }): ReactNode {
  return null;
}

export function SendGiftDialog(_props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}): ReactNode {
  return null;
}

export function CelebrationOverlay(): ReactNode {
  return null;
}

export function EventFeedbackPrompt(): ReactNode {
  return null;
}

/** The web-only banner inviting to install the desktop program. */
export function DesktopAppBanner(): ReactNode {
  return null;
}

import { HeartPulse, Palmtree } from 'lucide-react';

import { CHECKIN_REWARD } from '../services/resultRules';
import { CloseButton } from './CloseButton';
import { useFocusOnMount } from './useFocusOnMount';
import { ResultBadges } from './ResultBadges';

const AWAY_RESULTS = {
  on_leave: {
    Icon: Palmtree,
    colour: '#F59E0B',
    title: 'Profitez bien !',
    text: 'Votre absence a été enregistrée. Reposez-vous bien !',
  },
  sick: {
    Icon: HeartPulse,
    colour: '#22C55E',
    title: 'Prenez soin de vous',
    text: 'Votre absence a été enregistrée. Bon rétablissement !',
  },
} as const;

/** Result of an away week: a full-screen card. */
export function AwayResult({ status }: { status: 'on_leave' | 'sick' }) {
  const { Icon, colour, title, text } = AWAY_RESULTS[status];
  const titleRef = useFocusOnMount<HTMLHeadingElement>();
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-labelledby="checkin-away-title"
      className="fixed inset-0 z-50 flex items-center justify-center bg-background/95 p-6"
    >
      <div className="w-full max-w-md space-y-6 rounded-2xl border border-border bg-card p-8 text-center shadow-xl">
        <ResultBadges reward={CHECKIN_REWARD.away} />
        <span
          className="mx-auto flex size-20 items-center justify-center rounded-full"
          style={{ backgroundColor: `${colour}1F`, color: colour }}
        >
          <Icon className="size-10" aria-hidden="true" />
        </span>
        <div className="space-y-2">
          <h1
            ref={titleRef}
            tabIndex={-1}
            id="checkin-away-title"
            className="text-2xl font-bold text-card-foreground focus:outline-none"
          >
            {title}
          </h1>
          <p className="text-muted-foreground">{text}</p>
        </div>
        <CloseButton />
      </div>
    </div>
  );
}

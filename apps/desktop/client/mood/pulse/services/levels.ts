// The six Pulse levels and the count of active days the page shows.
import { Heart, Shield, Sparkles, Target, TrendingUp, Trophy, type LucideIcon } from 'lucide-react';

export interface MoodLevel {
  id: string;
  label: string;
  min: number;
  max: number;
  colour: string;
  description: string;
  icon: LucideIcon;
}

export const MOOD_LEVELS: readonly MoodLevel[] = [
  {
    id: 'starter',
    label: 'Starter',
    min: 0,
    max: 19,
    colour: '#94A3B8',
    description: 'Vous faites vos premiers pas sur Quorvel.',
    icon: Sparkles,
  },
  {
    id: 'explorer',
    label: 'Explorer',
    min: 20,
    max: 39,
    colour: '#60A5FA',
    description: 'Vous découvrez les fonctionnalités et prenez vos marques.',
    icon: Target,
  },
  {
    id: 'engaged',
    label: 'Engaged',
    min: 40,
    max: 59,
    colour: '#A78BFA',
    description: 'Vous participez et contribuez régulièrement.',
    icon: Heart,
  },
  {
    id: 'consistent',
    label: 'Consistent',
    min: 60,
    max: 74,
    colour: '#34D399',
    description: 'Votre engagement est régulier et fiable.',
    icon: Shield,
  },
  {
    id: 'driver',
    label: 'Driver',
    min: 75,
    max: 89,
    colour: '#F59E0B',
    description: 'Vous faites bouger la dynamique collective.',
    icon: TrendingUp,
  },
  {
    id: 'leader',
    label: 'Leader',
    min: 90,
    max: 100,
    colour: '#FBBF24',
    description: 'Vous inspirez et engagez les autres.',
    icon: Trophy,
  },
];

/** The level of an id; the first level for an id not in the table. */
export const levelById = (id: string | null | undefined): MoodLevel =>
  MOOD_LEVELS.find((level) => level.id === id) ?? MOOD_LEVELS[0]!;

const DAY_MS = 86_400_000;

/** Distinct UTC calendar days among the actions not earlier than now minus the window. */
export function countActiveDaysInWindow(
  actions: readonly { at: Date }[],
  windowDays: number,
  now: Date,
): number {
  const since = now.getTime() - windowDays * DAY_MS;
  const days = new Set<string>();
  for (const { at } of actions) {
    if (at.getTime() >= since) days.add(at.toISOString().slice(0, 10));
  }
  return days.size;
}

// The occasions of a cagnotte, their colours, and the status labels.
import { Baby, Cake, Gift, Hand, PartyPopper, type LucideIcon } from 'lucide-react';

export type OccasionType = 'birthday' | 'farewell' | 'birth' | 'congratulations' | 'other';

export interface Occasion {
  key: OccasionType;
  label: string;
  emoji: string;
  gradient: [string, string];
  icon: LucideIcon;
}

export const OCCASION_CONFIG: readonly Occasion[] = [
  {
    key: 'birthday',
    label: 'Anniversaire',
    emoji: '🎂',
    gradient: ['#F59E0B', '#D97706'],
    icon: Cake,
  },
  { key: 'farewell', label: 'Départ', emoji: '👋', gradient: ['#3B82F6', '#2563EB'], icon: Hand },
  { key: 'birth', label: 'Naissance', emoji: '👶', gradient: ['#EC4899', '#DB2777'], icon: Baby },
  {
    key: 'congratulations',
    label: 'Félicitations',
    emoji: '🎉',
    gradient: ['#8B5CF6', '#7C3AED'],
    icon: PartyPopper,
  },
  { key: 'other', label: 'Autre', emoji: '🎁', gradient: ['#6B7280', '#4B5563'], icon: Gift },
];

/** A key outside the table is shown as "other". */
export function occasionOf(key: string): Occasion {
  return OCCASION_CONFIG.find((o) => o.key === key) ?? (OCCASION_CONFIG[4] as Occasion);
}

const HEADER_GRADIENTS: Record<string, [string, string]> = {
  birthday: ['#F59E0B', '#F97316'],
  farewell: ['#6366F1', '#818CF8'],
  birth: ['#EC4899', '#F472B6'],
  congratulations: ['#10B981', '#34D399'],
};

/** The detail page header's and dashboard cards' gradient. */
export const headerGradient = (key: string): string => {
  const [from, to] = HEADER_GRADIENTS[key] ?? ['#8B5CF6', '#A78BFA'];
  return `linear-gradient(135deg, ${from}, ${to})`;
};

export const occasionGradient = (key: string): string => {
  const [from, to] = occasionOf(key).gradient;
  return `linear-gradient(135deg, ${from}, ${to})`;
};

const STATUS: Record<string, { label: string; color: string }> = {
  active: { label: 'En cours', color: '#6366F1' },
  closed: { label: 'Terminée', color: '#F59E0B' },
  sent: { label: 'Envoyée', color: '#22C55E' },
  draft: { label: 'Brouillon', color: '#6B7280' },
};

/** A status outside the table is shown as "active". */
export const statusOf = (status: string) =>
  STATUS[status] ?? (STATUS.active as { label: string; color: string });

// The five dimensions as the dashboard's mood view shows them.
import { Briefcase, Flame, Heart, Target, Users, type LucideIcon } from 'lucide-react';

import { CATEGORY_KEYS, type CategoryKey } from '../../checkin/services/categories';

export interface MoodDimension {
  key: CategoryKey;
  label: string;
  colour: string;
  icon: LucideIcon;
}

const DETAILS: Record<CategoryKey, Omit<MoodDimension, 'key'>> = {
  charge: { label: 'Charge', colour: '#F97316', icon: Flame },
  collaboration: { label: 'Collaboration', colour: '#10B981', icon: Users },
  management: { label: 'Management', colour: '#8B5CF6', icon: Briefcase },
  engagement: { label: 'Engagement', colour: '#EC4899', icon: Heart },
  clarteAutonomie: { label: 'Clarte', colour: '#3B82F6', icon: Target },
};

export const MOOD_DIMENSIONS: readonly MoodDimension[] = CATEGORY_KEYS.map((key) => ({
  key,
  ...DETAILS[key],
}));

export const dimensionOf = (key: CategoryKey) => MOOD_DIMENSIONS.find((d) => d.key === key)!;

/** The ring's and chart's colour when no dimension is selected. */
export const GLOBAL_COLOUR = '#6366F1';
export const ON_LEAVE_COLOUR = '#F59E0B';
export const SICK_COLOUR = '#22C55E';

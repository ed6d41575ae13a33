// The five dimensions of a working week's check-in, in the order they are asked.

export const CATEGORY_KEYS = [
  'charge',
  'collaboration',
  'management',
  'engagement',
  'clarteAutonomie',
] as const;

export type CategoryKey = (typeof CATEGORY_KEYS)[number];

export const CATEGORY_LABELS: Readonly<Record<CategoryKey, string>> = {
  charge: 'Charge de travail',
  collaboration: 'Collaboration',
  management: 'Management',
  engagement: 'Engagement',
  clarteAutonomie: 'Clarte & Autonomie',
};

/** One answer per dimension, each an integer from 1 to 5. */
export type CheckinAnswers = Record<CategoryKey, number>;

export function isCategoryKey(key: string): key is CategoryKey {
  return (CATEGORY_KEYS as readonly string[]).includes(key);
}

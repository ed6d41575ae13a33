// The feature areas, in the order their sidebar entries appear. A new area is added here.
import { activitiesArea } from '../client/activities';
import { coreArea, type FeatureArea } from '../client/core';
import { managerArea } from '../client/manager';
import { moodArea } from '../client/mood';
import { platformArea } from '../client/platform';
import { rewardsArea } from '../client/rewards';

export const AREAS: readonly FeatureArea[] = [
  coreArea,
  moodArea,
  activitiesArea,
  rewardsArea,
  managerArea,
  platformArea,
];

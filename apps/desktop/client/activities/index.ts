// Events, challenges, games, predictions and contests: what other areas and the app use.
export { activitiesArea } from './area';

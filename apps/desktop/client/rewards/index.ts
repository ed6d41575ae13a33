// The coin: what other areas and the app use.
export { rewardsArea } from './area';

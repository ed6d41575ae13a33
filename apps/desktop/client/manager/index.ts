// The manager area: what other areas and the app use.
export { managerArea } from './area';

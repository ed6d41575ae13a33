// The desktop platform: what other areas and the app use.
export { platformArea } from './area';

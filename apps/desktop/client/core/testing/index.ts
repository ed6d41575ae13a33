// Test support of the client core, for the tests of every area.
export { TEST_NAVIGATION } from './navigation';
export {
  CurrentAddress,
  renderWithSession,
  SessionProviders,
  signedInState,
} from './renderWithSession';
export { FrameSlotsContext } from '../frame/slots';

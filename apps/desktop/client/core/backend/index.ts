// The backend access layer: every feature reaches the backend through these exports.
export { app, auth, db, functions, storage } from './instances';
export { backendSettings, CONTACT_EMAIL, FUNCTIONS_REGION } from './settings';
export { COLLECTIONS } from './collections';
export { asGiftId, asOrgId, asUserId, type GiftId, type OrgId, type UserId } from './ids';
export { bareErrorCode, errorMessage, FirestoreServiceError } from './errors';
export { readDate } from './readDate';
export { typedCollection, typedDoc } from './refs';
export { callWithRetry, isTransientFailure } from './callWithRetry';
export { subscribeWithRetry } from './subscribeWithRetry';
export { assertConnected, OFFLINE_MESSAGE } from './connectivity';

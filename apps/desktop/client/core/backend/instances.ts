// The one connection to the backend: the application instance and its four service clients,
// created once when this module is first loaded and shared by every feature.
import {
  browserLocalPersistence,
  getApps,
  getAuth,
  getFirestore,
  getFunctions,
  getStorage,
  initializeApp,
  setPersistence,
} from '@quorvel/backend-client';

import { backendSettings, FUNCTIONS_REGION } from './settings';

export const app = getApps()[0] ?? initializeApp({ ...backendSettings });

export const auth = getAuth(app);
setPersistence(auth, browserLocalPersistence).catch((error: unknown) => {
  console.error('[backend] Could not keep the sign-in across restarts:', error);
});

export const db = getFirestore(app);
export const functions = getFunctions(app, FUNCTIONS_REGION);
export const storage = getStorage(app);

// Deployment settings, fixed when the client is built (VITE_QUORVEL_* variables) and read once at
// start-up. The defaults suit a local backend.

export interface BackendSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  /** Base address of quorvel-server. */
  backendUrl: string;
}

/** Address used when the pages are not served over http(s) (the desktop program's own scheme). */
export const LOCAL_BACKEND_URL = 'http://127.0.0.1:8787';

/**
 * A web deployment serves the pages from the backend itself, so its own origin is the backend;
 * the desktop program serves them from its custom scheme and talks to a local backend.
 */
export function defaultBackendUrl(
  location: { protocol: string; origin: string } | undefined,
): string {
  if (location && (location.protocol === 'http:' || location.protocol === 'https:')) {
    return location.origin;
  }
  return LOCAL_BACKEND_URL;
}

const env = import.meta.env;
const setting = (value: string | undefined, fallback: string) => (value ? value : fallback);

export const backendSettings: Readonly<BackendSettings> = Object.freeze({
  apiKey: setting(env.VITE_QUORVEL_API_KEY, 'quorvel-local'),
  authDomain: setting(env.VITE_QUORVEL_AUTH_DOMAIN, 'localhost'),
  projectId: setting(env.VITE_QUORVEL_PROJECT_ID, 'quorvel'),
  storageBucket: setting(env.VITE_QUORVEL_STORAGE_BUCKET, 'quorvel'),
  messagingSenderId: setting(env.VITE_QUORVEL_MESSAGING_SENDER_ID, '0'),
  appId: setting(env.VITE_QUORVEL_APP_ID, 'quorvel-web'),
  backendUrl: setting(
    env.VITE_QUORVEL_BACKEND_URL,
    defaultBackendUrl(typeof window === 'undefined' ? undefined : window.location),
  ),
});

/** Address shown on the suspension screen. */
export const CONTACT_EMAIL = setting(env.VITE_QUORVEL_CONTACT_EMAIL, 'contact@quorvel.app');

/** The callable-functions region: a fixed name kept for compatibility, not a setting. */
export const FUNCTIONS_REGION = 'europe-west1';

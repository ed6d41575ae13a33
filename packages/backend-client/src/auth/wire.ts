// Account endpoints and the token answer they share.

export const ACCOUNT_ENDPOINTS = {
  signIn: '/v1/auth/signIn',
  refresh: '/v1/auth/refresh',
  signOut: '/v1/auth/signOut',
} as const;

export interface TokenAnswer {
  idToken: string;
  refreshToken?: string;
  /** Seconds until the ID token expires. */
  expiresIn?: number | string;
  uid?: string;
  email?: string;
}

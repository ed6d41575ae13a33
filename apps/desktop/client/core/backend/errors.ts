// The data layer's error: what went wrong, the canonical code and the path it concerned.
export class FirestoreServiceError extends Error {
  readonly code: string;
  readonly path: string;
  readonly originalError?: unknown;

  constructor(message: string, code: string, path: string, originalError?: unknown) {
    super(message);
    this.name = 'FirestoreServiceError';
    this.code = code;
    this.path = path;
    this.originalError = originalError;
  }
}

/** The code of any thrown value, without a service prefix ("functions/unavailable" → "unavailable"). */
export function bareErrorCode(error: unknown): string {
  const code = (error as { code?: unknown } | null)?.code;
  if (typeof code !== 'string') return '';
  const slash = code.lastIndexOf('/');
  return slash === -1 ? code : code.slice(slash + 1);
}

export function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

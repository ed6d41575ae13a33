// The one error type the library raises. `code` is a canonical code ("permission-denied",
// "unavailable", ...); accounts use "auth/..." codes and callables prefix theirs with "functions/".
// `details` carries what the backend sent.

export type ErrorCode =
  | 'cancelled'
  | 'unknown'
  | 'invalid-argument'
  | 'deadline-exceeded'
  | 'not-found'
  | 'already-exists'
  | 'permission-denied'
  | 'resource-exhausted'
  | 'failed-precondition'
  | 'aborted'
  | 'out-of-range'
  | 'unimplemented'
  | 'internal'
  | 'unavailable'
  | 'data-loss'
  | 'unauthenticated'
  | `auth/${string}`
  | `functions/${string}`;

export class BackendError extends Error {
  readonly code: ErrorCode;
  readonly details?: unknown;

  constructor(code: ErrorCode, message: string, details?: unknown) {
    super(message);
    this.name = 'BackendError';
    this.code = code;
    if (details !== undefined) this.details = details;
  }
}

export function fail(code: ErrorCode, message: string): never {
  throw new BackendError(code, message);
}

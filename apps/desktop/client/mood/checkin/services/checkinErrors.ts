// Errors of the check-in: submission failures, and failures to read the member's own check-ins.

export type CheckinErrorCode = 'INVALID_ANSWERS' | 'ALREADY_CHECKED_IN' | 'TRANSACTION_FAILED';

export const CHECKIN_MESSAGES: Readonly<Record<CheckinErrorCode, string>> = {
  INVALID_ANSWERS: 'Invalid answers: all 5 dimensions required with values 1-5',
  ALREADY_CHECKED_IN: 'Vous avez deja effectue votre check-in cette semaine',
  TRANSACTION_FAILED: 'Erreur lors de la soumission du check-in',
};

export class CheckinError extends Error {
  readonly code: CheckinErrorCode;

  constructor(code: CheckinErrorCode, options?: { cause?: unknown }) {
    super(CHECKIN_MESSAGES[code], options);
    this.name = 'CheckinError';
    this.code = code;
  }
}

export type CheckinReadErrorCode = 'PERMISSION_DENIED' | 'NETWORK_ERROR' | 'UNKNOWN_ERROR';

/** A failed read of the member's check-ins, classified for the views. */
export class CheckinReadError extends Error {
  readonly code: CheckinReadErrorCode;

  constructor(code: CheckinReadErrorCode, message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'CheckinReadError';
    this.code = code;
  }
}

function codeOf(error: unknown): string {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'string' ? code : '';
}

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

function isPermissionFailure(error: unknown): boolean {
  return codeOf(error).endsWith('permission-denied') || messageOf(error).includes('permission');
}

/** Classifies a failed read of the current week's check-in at `path`. */
export function classifyStatusError(error: unknown, path: string): CheckinReadError {
  if (isPermissionFailure(error)) {
    return new CheckinReadError(
      'PERMISSION_DENIED',
      `Access denied to ${path}. Check Firestore rules or user status.`,
      { cause: error },
    );
  }
  if (codeOf(error).endsWith('unavailable') || messageOf(error).includes('network')) {
    return new CheckinReadError('NETWORK_ERROR', 'Network unavailable. Check your connection.', {
      cause: error,
    });
  }
  return new CheckinReadError('UNKNOWN_ERROR', messageOf(error) || 'Unknown error occurred', {
    cause: error,
  });
}

/** Classifies a failed history query; `query` describes it for the message. */
export function classifyHistoryError(error: unknown, query: string): CheckinReadError {
  if (isPermissionFailure(error)) {
    return new CheckinReadError(
      'PERMISSION_DENIED',
      `Cannot query checkins. Check Firestore rules for: ${query}`,
      { cause: error },
    );
  }
  return new CheckinReadError('UNKNOWN_ERROR', messageOf(error) || 'Failed to load history', {
    cause: error,
  });
}

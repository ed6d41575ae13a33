// JSON over HTTP to the backend: adds the caller's ID token, turns error answers into BackendError.
import type { AppInternals } from '../app/app';
import { BackendError, type ErrorCode } from './errors';

export interface RequestOptions {
  method?: string;
  body?: unknown;
  /** Send the ID token when signed in (default true). */
  authenticate?: boolean;
  headers?: Record<string, string>;
  /** Raw body (files); sent as is instead of JSON. */
  rawBody?: BodyInit;
  /** Fails with deadline-exceeded after this many milliseconds. */
  timeoutMs?: number;
}

const STATUS_CODES: Record<number, ErrorCode> = {
  400: 'invalid-argument',
  401: 'unauthenticated',
  403: 'permission-denied',
  404: 'not-found',
  409: 'aborted',
  412: 'failed-precondition',
  413: 'resource-exhausted',
  429: 'resource-exhausted',
  501: 'unimplemented',
  503: 'unavailable',
  504: 'deadline-exceeded',
};

/** Builds the error for an answer body `{error: {code, message, details}}` or a bare HTTP status. */
export function errorFromAnswer(status: number, body: unknown): BackendError {
  const error = (body as { error?: { code?: unknown; message?: unknown; details?: unknown } })
    ?.error;
  const code =
    typeof error?.code === 'string' && error.code
      ? (error.code as ErrorCode)
      : (STATUS_CODES[status] ?? (status >= 500 ? 'internal' : 'unknown'));
  const message =
    typeof error?.message === 'string' && error.message ? error.message : `HTTP ${status}`;
  return new BackendError(code, message, error?.details);
}

/**
 * Sends a request and returns the parsed JSON answer. When the server refuses the ID token
 * (expired or revoked in between), the token is refreshed and the request sent once more.
 */
export async function requestJson<T>(
  app: AppInternals,
  path: string,
  options: RequestOptions = {},
): Promise<T> {
  try {
    return await attempt<T>(app, path, options, false);
  } catch (error) {
    if (!(error instanceof TokenRefused)) throw error;
    return attempt<T>(app, path, options, true);
  }
}

class TokenRefused extends Error {}

async function attempt<T>(
  app: AppInternals,
  path: string,
  options: RequestOptions,
  forceRefresh: boolean,
): Promise<T> {
  const headers: Record<string, string> = { ...options.headers };
  let token: string | null = null;
  if (options.authenticate !== false) {
    token = await app.getToken(forceRefresh);
    if (token) headers.Authorization = `Bearer ${token}`;
  }
  let body: BodyInit | undefined = options.rawBody;
  if (body === undefined && options.body !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(options.body);
  }
  const controller = new AbortController();
  const timer = options.timeoutMs
    ? setTimeout(() => controller.abort(), options.timeoutMs)
    : undefined;
  let response: Response;
  let text: string;
  try {
    response = await fetch(app.options.backendUrl + path, {
      method: options.method ?? (body === undefined ? 'GET' : 'POST'),
      headers,
      body,
      signal: controller.signal,
    });
    text = await response.text();
  } catch (cause) {
    if (controller.signal.aborted) {
      throw new BackendError('deadline-exceeded', 'Le serveur ne répond pas à temps.');
    }
    throw new BackendError(
      'unavailable',
      `Serveur injoignable (network error: ${cause instanceof Error ? cause.message : String(cause)})`,
    );
  } finally {
    clearTimeout(timer);
  }
  let parsed: unknown = undefined;
  if (text) {
    try {
      parsed = JSON.parse(text);
    } catch {
      if (response.ok) throw new BackendError('internal', 'Invalid JSON answer from the backend');
    }
  }
  if (response.status === 401 && token && !forceRefresh) throw new TokenRefused();
  if (!response.ok) throw errorFromAnswer(response.status, parsed);
  return parsed as T;
}

// Callable functions: POST /functions/{name} with {data}, answered by {result} or {error}.
import { service, type AppInternals, type BackendApp } from '../app/app';
import { BackendError } from '../internal/errors';
import { requestJson } from '../internal/http';
import { decodeValue, encodeValue } from '../documents/encoding';

export class Functions {
  readonly type = 'functions' as const;

  /** @internal */
  constructor(
    readonly app: BackendApp,
    /** Kept for the callers' configuration; one backend serves every region. */
    readonly region: string,
  ) {}
}

export interface HttpsCallableResult<ResponseData = unknown> {
  readonly data: ResponseData;
}

export interface HttpsCallableOptions {
  /** Milliseconds before the call fails with deadline-exceeded (default 70 s). */
  timeout?: number;
}

export type HttpsCallable<RequestData = unknown, ResponseData = unknown> = (
  data?: RequestData | null,
) => Promise<HttpsCallableResult<ResponseData>>;

export function getFunctions(app: BackendApp, region = 'us-central1'): Functions {
  return service(app, `functions:${region}`, () => new Functions(app, region));
}

export function httpsCallable<RequestData = unknown, ResponseData = unknown>(
  functions: Functions,
  name: string,
  options: HttpsCallableOptions = {},
): HttpsCallable<RequestData, ResponseData> {
  return async (data) => {
    let answer: { result?: unknown };
    try {
      answer = await requestJson<{ result?: unknown }>(
        functions.app as AppInternals,
        `/functions/${encodeURIComponent(name)}`,
        { body: { data: encodeValue(data ?? null) }, timeoutMs: options.timeout ?? 70_000 },
      );
    } catch (error) {
      // Errors of the session (auth/...) pass unchanged; the callable's own codes get the prefix.
      if (!(error instanceof BackendError) || error.code.includes('/')) throw error;
      // Callable codes carry the service prefix, as in the SDK this API follows.
      throw new BackendError(`functions/${error.code}`, error.message, error.details);
    }
    return { data: decodeValue(answer?.result ?? null) as ResponseData };
  };
}

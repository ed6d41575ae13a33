import { useEffect, useEffectEvent, useMemo, useState } from 'react';

import { asError } from '../session/authState';

/** What a data hook returns: the data once it arrived, whether it is on its way, the last failure. */
export interface LoadState<T> {
  data: T | undefined;
  isLoading: boolean;
  error: Error | null;
}

/** Starts following a source; returns the function that stops. */
export type Listen<T> = (onData: (data: T) => void, onError: (error: Error) => void) => () => void;

export interface LiveOptions {
  /** While a new source loads, keep showing the previous source's data. */
  keepPrevious?: boolean;
}

interface Held<T> {
  /** The source this state answers; a state for another source means still loading. */
  source: unknown;
  data: T | undefined;
  error: Error | null;
}

const NOTHING: Held<never> = { source: null, data: undefined, error: null };

/**
 * Follows `listen` for as long as `source` (a path, a query, a request key) stays the same; a new
 * source starts again, `null` follows nothing. A failure keeps the data the source already gave.
 */
export function useLive<T>(
  source: unknown,
  listen: Listen<T>,
  { keepPrevious = false }: LiveOptions = {},
): LoadState<T> {
  const [held, setHeld] = useState<Held<T>>(NOTHING);
  const start = useEffectEvent(listen);

  useEffect(() => {
    if (source === null) return undefined;
    // Answers that arrive after the source changed or the view went away are dropped.
    let active = true;
    const stop = start(
      (data) => {
        if (active) setHeld({ source, data, error: null });
      },
      (error) => {
        if (!active) return;
        setHeld((previous) => ({
          source,
          data: previous.source === source ? previous.data : undefined,
          error: asError(error),
        }));
      },
    );
    return () => {
      active = false;
      stop();
    };
  }, [source]);

  const current = source !== null && Object.is(held.source, source);
  const data = current || keepPrevious ? held.data : undefined;
  const isLoading = source !== null && !current;
  const error = current ? held.error : null;
  // The same object while nothing changed, so that views can depend on it.
  return useMemo(() => ({ data, isLoading, error }), [data, isLoading, error]);
}

/** Reads once per source (a request key): loading until the promise settles. */
export function useRead<T>(
  source: string | null,
  read: () => Promise<T>,
  options?: LiveOptions,
): LoadState<T> {
  return useLive<T>(
    source,
    (onData, onError) => {
      read().then(onData, (error: unknown) => onError(asError(error)));
      return () => {};
    },
    options,
  );
}

import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { useLive, useRead, type LiveOptions } from './useLive';

/** A source driven by hand: what it was asked to follow, and a way to answer each request. */
function fakeSource() {
  const requests: { source: string; onData: (v: number) => void; onError: (e: Error) => void }[] =
    [];
  const stop = vi.fn();
  const listenTo =
    (source: string) => (onData: (v: number) => void, onError: (e: Error) => void) => {
      requests.push({ source, onData, onError });
      return stop;
    };
  const last = () => requests[requests.length - 1]!;
  return { requests, stop, listenTo, last };
}

function follow(initial: string | null, options?: LiveOptions) {
  const fake = fakeSource();
  const view = renderHook(
    ({ source }: { source: string | null }) =>
      useLive<number>(source, fake.listenTo(source ?? ''), options),
    { initialProps: { source: initial } },
  );
  return { fake, view };
}

describe('useLive', () => {
  afterEach(cleanup);

  it('follows nothing without a source', () => {
    const { fake, view } = follow(null);
    expect(fake.requests).toEqual([]);
    expect(view.result.current).toEqual({ data: undefined, isLoading: false, error: null });
  });

  it('is loading until the source answers, then follows every answer', () => {
    const { fake, view } = follow('a');
    expect(view.result.current).toEqual({ data: undefined, isLoading: true, error: null });
    act(() => fake.last().onData(1));
    expect(view.result.current).toEqual({ data: 1, isLoading: false, error: null });
    act(() => fake.last().onData(2));
    expect(view.result.current.data).toBe(2);
  });

  it('keeps the data a source gave when it fails, and forgets it for another source', () => {
    const { fake, view } = follow('a');
    act(() => fake.last().onData(1));
    act(() => fake.last().onError(new Error('refusé')));
    expect(view.result.current).toMatchObject({ data: 1, isLoading: false });
    expect(view.result.current.error?.message).toBe('refusé');

    view.rerender({ source: 'b' });
    expect(view.result.current).toEqual({ data: undefined, isLoading: true, error: null });
    act(() => fake.last().onError(new Error('absent')));
    expect(view.result.current).toMatchObject({ data: undefined, isLoading: false });
  });

  it('stops the old source and drops its late answers when the source changes', () => {
    const { fake, view } = follow('a');
    const first = fake.last();
    view.rerender({ source: 'b' });
    expect(fake.stop).toHaveBeenCalledTimes(1);
    act(() => first.onData(1));
    expect(view.result.current).toMatchObject({ data: undefined, isLoading: true });
    act(() => fake.last().onData(2));
    expect(view.result.current.data).toBe(2);
    expect(fake.requests.map((r) => r.source)).toEqual(['a', 'b']);
  });

  it('shows the previous data while a new source loads when asked to', () => {
    const { fake, view } = follow('a', { keepPrevious: true });
    act(() => fake.last().onData(1));
    view.rerender({ source: 'b' });
    expect(view.result.current).toEqual({ data: 1, isLoading: true, error: null });
  });

  it('stops when the view goes away', () => {
    const { fake, view } = follow('a');
    view.unmount();
    expect(fake.stop).toHaveBeenCalledTimes(1);
  });
});

describe('useRead', () => {
  afterEach(cleanup);

  it('reads once per source and reports a rejection as an error', async () => {
    const read = vi
      .fn<() => Promise<string>>()
      .mockResolvedValueOnce('liste')
      .mockRejectedValueOnce(Object.assign(new Error('denied'), { code: 'permission-denied' }));
    const view = renderHook(({ source }) => useRead(source, read), {
      initialProps: { source: 'k1' },
    });
    expect(view.result.current.isLoading).toBe(true);
    await act(async () => {});
    expect(view.result.current).toEqual({ data: 'liste', isLoading: false, error: null });

    view.rerender({ source: 'k2' });
    await act(async () => {});
    expect(view.result.current.data).toBeUndefined();
    expect(view.result.current.error).toMatchObject({ code: 'permission-denied' });
    expect(read).toHaveBeenCalledTimes(2);
  });
});

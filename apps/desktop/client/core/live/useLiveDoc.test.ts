import {
  collection,
  doc,
  getFirestore,
  initializeApp,
  limit,
  query,
  where,
} from '@quorvel/backend-client';
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const listeners = vi.hoisted(() => [] as { target: unknown; onNext: (s: unknown) => void }[]);
vi.mock('@quorvel/backend-client', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  onSnapshot: (target: unknown, onNext: (s: unknown) => void) => {
    listeners.push({ target, onNext });
    return () => {};
  },
}));

const { useLiveDoc, useLiveQuery } = await import('./useLiveDoc');

const db = getFirestore(initializeApp({ backendUrl: 'http://127.0.0.1:1' }, 'live-hooks'));

describe('live document and query hooks', () => {
  afterEach(() => {
    cleanup();
    listeners.length = 0;
  });

  it('gives a document with its id, and null while it does not exist', () => {
    const { result } = renderHook(() => useLiveDoc(doc(db, 'orgs/acme')));
    expect(result.current.isLoading).toBe(true);
    act(() => listeners[0]!.onNext({ id: 'acme', data: () => ({ name: 'Acme' }) }));
    expect(result.current).toEqual({
      data: { id: 'acme', name: 'Acme' },
      isLoading: false,
      error: null,
    });
    act(() => listeners[0]!.onNext({ id: 'acme', data: () => undefined }));
    expect(result.current.data).toBeNull();
  });

  it('listens once to a query rebuilt equal at every render, and again when it changes', () => {
    const { result, rerender } = renderHook(
      ({ n }) =>
        useLiveQuery(
          query(collection(db, 'orgs/acme/services'), where('level', '==', 1), limit(n)),
        ),
      { initialProps: { n: 5 } },
    );
    rerender({ n: 5 });
    expect(listeners).toHaveLength(1);
    act(() => listeners[0]!.onNext({ docs: [{ id: 's1', data: () => ({ name: 'Ventes' }) }] }));
    expect(result.current.data).toEqual([{ id: 's1', name: 'Ventes' }]);
    rerender({ n: 6 });
    expect(listeners).toHaveLength(2);
    expect(result.current.isLoading).toBe(true);
  });
});

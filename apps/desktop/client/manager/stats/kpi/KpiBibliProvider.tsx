import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

import type { KpiKey } from './kpiLibrary';

export interface KpiBibliValue {
  activeKeys: KpiKey[];
  isOpen: boolean;
  open: (keys: KpiKey[]) => void;
  close: () => void;
  /** Closes the panel when it already shows exactly these keys; otherwise shows them. */
  toggle: (keys: KpiKey[]) => void;
}

const KpiBibliContext = createContext<KpiBibliValue | null>(null);

const sameKeys = (a: readonly KpiKey[], b: readonly KpiKey[]) =>
  a.length === b.length && a.every((key, i) => key === b[i]);

export function KpiBibliProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<{ activeKeys: KpiKey[]; isOpen: boolean }>({
    activeKeys: [],
    isOpen: false,
  });
  const open = useCallback((keys: KpiKey[]) => setState({ activeKeys: keys, isOpen: true }), []);
  const close = useCallback(() => setState((s) => ({ ...s, isOpen: false })), []);
  const toggle = useCallback(
    (keys: KpiKey[]) =>
      setState((s) =>
        s.isOpen && sameKeys(s.activeKeys, keys)
          ? { ...s, isOpen: false }
          : { activeKeys: keys, isOpen: true },
      ),
    [],
  );
  const value = useMemo(() => ({ ...state, open, close, toggle }), [state, open, close, toggle]);
  return <KpiBibliContext.Provider value={value}>{children}</KpiBibliContext.Provider>;
}

export function useKpiBibli(): KpiBibliValue {
  const value = useContext(KpiBibliContext);
  if (!value) throw new Error('useKpiBibli must be used within KpiBibliProvider');
  return value;
}

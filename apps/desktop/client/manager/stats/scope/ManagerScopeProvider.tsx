import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';

import { useViewMode } from '../../../core';

export interface ManagerScopeValue {
  /** null: the whole organisation ("global"); otherwise a service id. */
  scope: string | null;
  setScope: (scope: string | null) => void;
}

const ManagerScopeContext = createContext<ManagerScopeValue | null>(null);

/** The scope every manager page looks at; starts at, and follows, the view mode's default. */
export function ManagerScopeProvider({ children }: { children: ReactNode }) {
  const { defaultServiceId } = useViewMode();
  const [chosen, setChosen] = useState<{ scope: string | null; from: string | null }>({
    scope: defaultServiceId,
    from: defaultServiceId,
  });
  // A new default replaces the choice (the same render, no flash of the old scope).
  const current =
    chosen.from === defaultServiceId ? chosen : { scope: defaultServiceId, from: defaultServiceId };
  if (current !== chosen) setChosen(current);
  const value = useMemo<ManagerScopeValue>(
    () => ({
      scope: current.scope,
      setScope: (scope) => setChosen({ scope, from: defaultServiceId }),
    }),
    [current.scope, defaultServiceId],
  );
  return <ManagerScopeContext.Provider value={value}>{children}</ManagerScopeContext.Provider>;
}

export function useManagerScope(): ManagerScopeValue {
  const value = useContext(ManagerScopeContext);
  if (!value) throw new Error('useManagerScope must be used within ManagerScopeProvider');
  return value;
}

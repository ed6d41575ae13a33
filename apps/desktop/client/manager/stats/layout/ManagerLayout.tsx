import type { ReactNode } from 'react';
import { useLocation } from 'react-router-dom';

import { KpiBibliProvider, useKpiBibli } from '../kpi/KpiBibliProvider';
import { KPI_PANEL_WIDTH, KpiPanel } from '../kpi/KpiPanel';
import { ManagerScopeProvider, useManagerScope } from '../scope/ManagerScopeProvider';
import { ScopeTreePanel } from './ScopeTreePanel';

function Frame({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const { scope, setScope } = useManagerScope();
  const { isOpen } = useKpiBibli();
  // The actions page brings its own menu; the reports page has no left panel.
  const withTree =
    !pathname.startsWith('/manager/actions') && !pathname.startsWith('/manager/rapports');
  return (
    <>
      {withTree && <ScopeTreePanel value={scope} onChange={setScope} />}
      <div
        style={{ marginRight: isOpen ? KPI_PANEL_WIDTH : 0 }}
        className="transition-[margin] duration-200"
      >
        <main className="mx-auto w-full max-w-[1200px] p-6 2xl:p-10">{children}</main>
      </div>
      <KpiPanel />
    </>
  );
}

/** Around every manager page: the scope and KPI library state, the scope tree and the panel. */
export function ManagerLayout({ children }: { children: ReactNode }) {
  return (
    <ManagerScopeProvider>
      <KpiBibliProvider>
        <Frame>{children}</Frame>
      </KpiBibliProvider>
    </ManagerScopeProvider>
  );
}

import { useCallback, useState } from 'react';
import { useSearchParams } from 'react-router-dom';

import type { DashboardTabKey } from '../../../core';
import { initialTab, isDashboardTabKey } from '../services/dashboardTabs';

/**
 * The shown tab: the address's `tab` when it is a key, followed when it changes to another key (a
 * value that is not a key leaves the tab); choosing a tab replaces the address without scrolling.
 */
export function useDashboardTab(): [DashboardTabKey, (key: DashboardTabKey) => void] {
  const [params, setParams] = useSearchParams();
  const param = params.get('tab');
  const [tab, setTab] = useState<DashboardTabKey>(() => initialTab(param));
  const [seenParam, setSeenParam] = useState(param);

  if (param !== seenParam) {
    setSeenParam(param);
    if (isDashboardTabKey(param)) setTab(param);
  }

  const choose = useCallback(
    (key: DashboardTabKey) => {
      setTab(key);
      setParams({ tab: key }, { replace: true, preventScrollReset: true });
    },
    [setParams],
  );
  return [tab, choose];
}

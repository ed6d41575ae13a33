import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';

import {
  FullScreenSpinner,
  MANAGER_HOME,
  ManagerAreaGuard,
  MemberFrame,
  type PageLayout,
  type PageRoute,
} from '../client/core';
import { AREAS } from './areas';
import { assembleFrame } from './frame';
import { MANAGER_ROOT, PAGES } from './pageTable';
import { NotFoundPage } from './pages/NotFoundPage';
import { PlaceholderPage } from './pages/PlaceholderPage';

const FRAME_SLOTS = assembleFrame(AREAS);

/** A page's screen, loaded when first opened, or the placeholder of a page not built yet. */
function screenOf(page: PageRoute): ReactNode {
  const { load } = page;
  if (!load) return <PlaceholderPage title={page.title} />;
  const Screen = lazy(async () => ({ default: await load() }));
  return (
    <Suspense fallback={<FullScreenSpinner label="Chargement..." />}>
      <Screen />
    </Suspense>
  );
}

// Made once, so that a page keeps its loaded screen across visits.
const SCREENS = new Map(PAGES.map((page) => [page.address, screenOf(page)]));

function routesOf(layout: PageLayout) {
  return PAGES.filter((page) => page.layout === layout).map(({ address }) => (
    <Route key={address} path={address} element={SCREENS.get(address)} />
  ));
}

export function AppRoutes() {
  return (
    <Routes>
      {routesOf('standalone')}
      <Route element={<MemberFrame slots={FRAME_SLOTS} />}>
        {routesOf('member')}
        <Route path={MANAGER_ROOT} element={<ManagerAreaGuard />}>
          <Route index element={<Navigate to={MANAGER_HOME} replace />} />
          {routesOf('manager')}
        </Route>
      </Route>
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}

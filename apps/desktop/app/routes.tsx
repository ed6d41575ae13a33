import { Navigate, Route, Routes } from 'react-router-dom';

import MemberFrame from '../client/core/frame/MemberFrame';
import { ManagerAreaGuard } from '../client/core/viewMode/ManagerAreaGuard';
import pageAddresses from '../page-addresses.json';
import { EntryPage } from './pages/EntryPage';
import { ForgotPasswordPage } from './pages/ForgotPasswordPage';
import { BUILT_PAGES } from './pages/builtPages';
import { LoginPage } from './pages/LoginPage';
import { NotFoundPage } from './pages/NotFoundPage';
import { PlaceholderPage } from './pages/PlaceholderPage';

const BUILT_UNFRAMED = new Set(['/', '/login', '/forgot-password']);
const MANAGER_PREFIX = '/manager/';

const memberAddresses = pageAddresses.framed.filter(
  (a) => a !== '/manager' && !a.startsWith(MANAGER_PREFIX),
);
const managerAddresses = pageAddresses.framed.filter((a) => a.startsWith(MANAGER_PREFIX));
function pageFor(address: string) {
  const Page = BUILT_PAGES[address];
  return Page ? <Page /> : <PlaceholderPage address={address} />;
}

const otherUnframed = pageAddresses.unframed.filter((a) => !BUILT_UNFRAMED.has(a));

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<EntryPage />} />
      <Route path="/login" element={<LoginPage />} />
      <Route path="/forgot-password" element={<ForgotPasswordPage />} />
      {otherUnframed.map((address) => (
        <Route key={address} path={address} element={<PlaceholderPage address={address} />} />
      ))}
      <Route element={<MemberFrame />}>
        {memberAddresses.map((address) => (
          <Route key={address} path={address} element={pageFor(address)} />
        ))}
        <Route path="/manager" element={<ManagerAreaGuard />}>
          <Route index element={<Navigate to="/manager/live" replace />} />
          {managerAddresses.map((address) => (
            <Route key={address} path={address} element={pageFor(address)} />
          ))}
        </Route>
      </Route>
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}

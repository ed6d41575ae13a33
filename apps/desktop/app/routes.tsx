import { Route, Routes } from 'react-router-dom';

import pageAddresses from '../page-addresses.json';
import { NotFoundPage } from './pages/NotFoundPage';
import { PlaceholderPage } from './pages/PlaceholderPage';

const allAddresses = [...pageAddresses.unframed, ...pageAddresses.framed];

export function AppRoutes() {
  return (
    <Routes>
      {allAddresses.map((address) => (
        <Route key={address} path={address} element={<PlaceholderPage address={address} />} />
      ))}
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}

import './styles/globals.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';

import { Providers } from '../client/core/Providers';
import {
  DeepLinkHandler,
  DesktopUpdateBanner,
  MobileRedirect,
  OpenInDesktopAppBanner,
} from './rootSlots';
import { AppRoutes } from './routes';

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BrowserRouter>
        <MobileRedirect>
          <Providers>
            <AppRoutes />
            <DeepLinkHandler />
            <DesktopUpdateBanner />
            <OpenInDesktopAppBanner />
          </Providers>
        </MobileRedirect>
      </BrowserRouter>
    </StrictMode>,
  );
}

import './styles/globals.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router-dom';

import { Each, Providers } from '../client/core';
import { AREAS } from './areas';
import { assembleRoot } from './frame';
import { AppRoutes } from './routes';

const root = assembleRoot(AREAS);

const app = root.wrappers.reduceRight(
  (children, Wrapper) => <Wrapper>{children}</Wrapper>,
  <Providers>
    <AppRoutes />
    <Each parts={root.overlays} />
  </Providers>,
);

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BrowserRouter>{app}</BrowserRouter>
    </StrictMode>,
  );
}

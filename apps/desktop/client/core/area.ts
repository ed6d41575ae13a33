// The core's own pages: the entry page, sign-in and the member's account.
import type { FeatureArea } from './areas/featureArea';

export const coreArea: FeatureArea = {
  name: 'core',
  routes: [
    {
      address: '/',
      title: 'Quorvel',
      layout: 'standalone',
      load: () => import('./session/pages/EntryPage').then((m) => m.EntryPage),
    },
    {
      address: '/login',
      title: 'Connexion',
      layout: 'standalone',
      load: () => import('./session/pages/LoginPage').then((m) => m.LoginPage),
    },
    {
      address: '/forgot-password',
      title: 'Mot de passe oublié',
      layout: 'standalone',
      load: () => import('./session/pages/ForgotPasswordPage').then((m) => m.ForgotPasswordPage),
    },
    {
      address: '/account',
      title: 'Mon compte',
      layout: 'member',
      load: () => import('./account/components/AccountPage').then((m) => m.AccountPage),
    },
  ],
};

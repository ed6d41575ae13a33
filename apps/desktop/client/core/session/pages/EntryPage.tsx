import { Navigate } from 'react-router-dom';

import { useAuthState } from '../hooks/useAuth';
import { FullScreenSpinner } from '../../ui/Spinner';

/** `/`: waits for the session, then opens the dashboard or the sign-in page. */
export function EntryPage() {
  const { isLoading, isAuthenticated } = useAuthState();
  if (isLoading) return <FullScreenSpinner label="Chargement..." />;
  return <Navigate to={isAuthenticated ? '/dashboard' : '/login'} replace />;
}

import { Navigate, Outlet } from 'react-router-dom';

import { useViewMode } from './ViewModeProvider';

/** The manager area exists only for administrators and managers. */
export function ManagerAreaGuard() {
  const { canAccessManagerMode } = useViewMode();
  if (!canAccessManagerMode) return <Navigate to="/dashboard" replace />;
  return <Outlet />;
}

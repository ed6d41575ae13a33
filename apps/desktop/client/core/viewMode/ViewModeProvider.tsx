import { createContext, useCallback, useContext, useEffect, useMemo, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';

import { COLLECTIONS } from '../backend/collections';
import type { OrgId, UserId } from '../backend/ids';
import { typedDoc } from '../backend/refs';
import { useLiveDoc } from '../live/useLiveDoc';
import { useOrg } from '../org/OrgProvider';
import { useAuthState } from '../session/hooks/useAuth';
import {
  allowedServiceIds as computeAllowed,
  canAccessManagerMode as computeCanAccess,
  defaultServiceId as computeDefault,
  hasScopeDocument,
  isAdmin,
} from './scope';

export type ViewMode = 'manager' | 'user';

export interface ViewModeContextValue {
  viewMode: ViewMode;
  canAccessManagerMode: boolean;
  allowedServiceIds: string[];
  showGlobalOption: boolean;
  defaultServiceId: string | null;
  isManagerScopeLoading: boolean;
  enterManagerMode: () => void;
  enterUserMode: () => void;
  toggleViewMode: () => void;
}

export const MANAGER_HOME = '/manager/live';
export const USER_HOME = '/dashboard';

export const viewModeForPath = (pathname: string): ViewMode =>
  pathname.startsWith('/manager') ? 'manager' : 'user';

const ViewModeContext = createContext<ViewModeContextValue | null>(null);

/** Follows a manager's scope document `managerScopes/{uid}` when `follow` is true. */
function useManagerScope(orgId: OrgId | null, uid: UserId | null, follow: boolean) {
  const scope = useLiveDoc(
    follow && orgId && uid
      ? typedDoc<{ allServiceIds?: string[] }>(COLLECTIONS.managerScopes(orgId), uid)
      : null,
  );
  useEffect(() => {
    if (scope.error) console.error('[managerScopes] Subscription error:', scope.error);
  }, [scope.error]);
  const ids = scope.data?.allServiceIds;
  // A refused scope grants nothing, whatever it said before.
  return {
    isLoading: scope.isLoading,
    serviceIds: !scope.error && Array.isArray(ids) ? ids : null,
  };
}

/** Decides employee or manager view and which services a manager may see. */
export function ViewModeProvider({ children }: { children: ReactNode }) {
  const { user, uid, orgId } = useAuthState();
  const { services } = useOrg();
  const { pathname } = useLocation();
  const navigate = useNavigate();

  const scope = useManagerScope(orgId, uid, hasScopeDocument(user));
  const canAccessManagerMode = computeCanAccess(user);
  const viewMode = viewModeForPath(pathname);

  const allowedServiceIds = useMemo(
    () => computeAllowed(user, services, scope.serviceIds),
    [user, services, scope.serviceIds],
  );

  const enterManagerMode = useCallback(() => {
    if (canAccessManagerMode) navigate(MANAGER_HOME);
  }, [canAccessManagerMode, navigate]);
  const enterUserMode = useCallback(() => navigate(USER_HOME), [navigate]);
  const toggleViewMode = useCallback(() => {
    if (viewMode === 'manager') enterUserMode();
    else enterManagerMode();
  }, [viewMode, enterManagerMode, enterUserMode]);

  const value = useMemo<ViewModeContextValue>(
    () => ({
      viewMode,
      canAccessManagerMode,
      allowedServiceIds,
      showGlobalOption: isAdmin(user),
      defaultServiceId: computeDefault(user, allowedServiceIds),
      isManagerScopeLoading: scope.isLoading,
      enterManagerMode,
      enterUserMode,
      toggleViewMode,
    }),
    [
      viewMode,
      canAccessManagerMode,
      allowedServiceIds,
      user,
      scope.isLoading,
      enterManagerMode,
      enterUserMode,
      toggleViewMode,
    ],
  );

  return <ViewModeContext.Provider value={value}>{children}</ViewModeContext.Provider>;
}

export function useViewMode(): ViewModeContextValue {
  const context = useContext(ViewModeContext);
  if (!context) throw new Error('useViewMode must be used within a ViewModeProvider');
  return context;
}

import { onSnapshot } from '@quorvel/backend-client';
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';
import { useLocation, useNavigate } from 'react-router-dom';

import { COLLECTIONS } from '../backend/collections';
import type { OrgId, UserId } from '../backend/ids';
import { typedDoc } from '../backend/refs';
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

interface ScopeState {
  key: string;
  loaded: boolean;
  serviceIds: string[] | null;
}

/** Follows a manager's scope document `managerScopes/{uid}`; null key means no subscription. */
function useManagerScope(orgId: OrgId | null, uid: UserId | null, subscribe: boolean) {
  const key = subscribe && orgId && uid ? `${orgId}/${uid}` : '';
  const [scope, setScope] = useState<ScopeState>({ key: '', loaded: false, serviceIds: null });

  useEffect(() => {
    if (!key || !orgId || !uid) return undefined;
    return onSnapshot(
      typedDoc<{ allServiceIds?: string[] }>(COLLECTIONS.managerScopes(orgId), uid),
      (snapshot) => {
        const ids = snapshot.data()?.allServiceIds;
        setScope({ key, loaded: true, serviceIds: Array.isArray(ids) ? ids : null });
      },
      (error) => {
        console.error('[managerScopes] Subscription error:', error);
        setScope({ key, loaded: true, serviceIds: null });
      },
    );
  }, [key, orgId, uid]);

  const current = scope.key === key && key !== '';
  return {
    isLoading: key !== '' && !(current && scope.loaded),
    serviceIds: current ? scope.serviceIds : null,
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

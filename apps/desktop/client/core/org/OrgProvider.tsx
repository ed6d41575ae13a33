import { createContext, useCallback, useContext, useMemo, type ReactNode } from 'react';

import { COLLECTIONS } from '../backend/collections';
import type { OrgId } from '../backend/ids';
import { typedCollection, typedDoc } from '../backend/refs';
import { useLiveDoc, useLiveQuery } from '../live/useLiveDoc';
import { useAuthState } from '../session/hooks/useAuth';
import { SuspensionScreen } from './components/SuspensionScreen';
import { activeServices, buildServiceTree, type Service, type ServiceNode } from './serviceTree';

export interface Organization {
  id: OrgId;
  name?: string;
  logoUrl?: string | null;
  isActive?: boolean;
  settings?: { moodDays?: number[]; [key: string]: unknown };
  dovovodiRettings?: Record<string, unknown>;
}

export interface OrgContextValue {
  isLoading: boolean;
  org: Organization | null;
  services: Service[];
  serviceTree: ServiceNode[];
  error: Error | null;
  getServiceById: (id: string) => Service | undefined;
}

const OrgContext = createContext<OrgContextValue | null>(null);

/** Holds the member's organisation and its active services, live. */
export function OrgProvider({ children }: { children: ReactNode }) {
  const { isAuthenticated, orgId } = useAuthState();
  const activeOrgId = isAuthenticated ? orgId : null;
  const orgDoc = useLiveDoc(
    activeOrgId ? typedDoc<Omit<Organization, 'id'>>(COLLECTIONS.orgs(), activeOrgId) : null,
  );
  // A suspended organisation's members may read only the organisation document (and their own
  // profile): the services are listened to again once it is restored.
  const suspended = orgDoc.data?.isActive === false;
  // A failed services listener keeps the previous list.
  const serviceDocs = useLiveQuery(
    activeOrgId && !suspended
      ? typedCollection<Omit<Service, 'id'>>(COLLECTIONS.services(activeOrgId))
      : null,
  ).data;

  const services = useMemo(
    () =>
      activeServices(
        (serviceDocs ?? []).map((d) => ({
          ...d,
          name: d.name ?? '',
          parentId: d.parentId ?? null,
        })),
      ),
    [serviceDocs],
  );
  const serviceTree = useMemo(() => buildServiceTree(services), [services]);
  const getServiceById = useCallback((id: string) => services.find((s) => s.id === id), [services]);

  const value = useMemo<OrgContextValue>(
    () => ({
      isLoading: orgDoc.isLoading,
      org: orgDoc.data && activeOrgId ? { ...orgDoc.data, id: activeOrgId } : null,
      services,
      serviceTree,
      error: orgDoc.error ?? (orgDoc.data === null ? new Error('Organization not found') : null),
      getServiceById,
    }),
    [activeOrgId, orgDoc, services, serviceTree, getServiceById],
  );

  return (
    <OrgContext.Provider value={value}>
      {value.org?.isActive === false ? <SuspensionScreen /> : children}
    </OrgContext.Provider>
  );
}

export function useOrg(): OrgContextValue {
  const context = useContext(OrgContext);
  if (!context) throw new Error('useOrg must be used within an OrgProvider');
  return context;
}

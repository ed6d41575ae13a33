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

import { COLLECTIONS } from '../backend/collections';
import type { OrgId } from '../backend/ids';
import { typedCollection, typedDoc } from '../backend/refs';
import { useAuthState } from '../session/hooks/useAuth';
import { asError } from '../session/authState';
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

interface OrgDocState {
  orgId: OrgId | null;
  isLoading: boolean;
  org: Organization | null;
  error: Error | null;
}

/** Holds the member's organisation and its active services, live. */
export function OrgProvider({ children }: { children: ReactNode }) {
  const { isAuthenticated, orgId } = useAuthState();
  const activeOrgId = isAuthenticated ? orgId : null;
  const [orgState, setOrgState] = useState<OrgDocState>({
    orgId: null,
    isLoading: false,
    org: null,
    error: null,
  });
  const [servicesState, setServicesState] = useState<{ orgId: OrgId | null; list: Service[] }>({
    orgId: null,
    list: [],
  });

  useEffect(() => {
    if (!activeOrgId) return undefined;
    return onSnapshot(
      typedDoc<Omit<Organization, 'id'>>(COLLECTIONS.orgs(), activeOrgId),
      (snapshot) => {
        const data = snapshot.data();
        setOrgState({
          orgId: activeOrgId,
          isLoading: false,
          org: data ? { ...data, id: activeOrgId } : null,
          error: data ? null : new Error('Organization not found'),
        });
      },
      (error) =>
        setOrgState((previous) => ({
          orgId: activeOrgId,
          isLoading: false,
          org: previous.orgId === activeOrgId ? previous.org : null,
          error: asError(error),
        })),
    );
  }, [activeOrgId]);

  useEffect(() => {
    if (!activeOrgId) return undefined;
    return onSnapshot(
      typedCollection<Omit<Service, 'id'>>(COLLECTIONS.services(activeOrgId)),
      (snapshot) => {
        const all = snapshot.docs.map((d) => {
          const data = d.data();
          return { ...data, id: d.id, name: data.name ?? '', parentId: data.parentId ?? null };
        });
        setServicesState({ orgId: activeOrgId, list: activeServices(all) });
      },
      // A failed services listener keeps the previous list.
      () => {},
    );
  }, [activeOrgId]);

  const current = orgState.orgId === activeOrgId && activeOrgId !== null;
  const services = useMemo(
    () => (activeOrgId && servicesState.orgId === activeOrgId ? servicesState.list : []),
    [activeOrgId, servicesState],
  );
  const serviceTree = useMemo(() => buildServiceTree(services), [services]);
  const getServiceById = useCallback((id: string) => services.find((s) => s.id === id), [services]);

  const value = useMemo<OrgContextValue>(
    () => ({
      isLoading: activeOrgId !== null && (!current || orgState.isLoading),
      org: current ? orgState.org : null,
      services,
      serviceTree,
      error: current ? orgState.error : null,
      getServiceById,
    }),
    [activeOrgId, current, orgState, services, serviceTree, getServiceById],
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

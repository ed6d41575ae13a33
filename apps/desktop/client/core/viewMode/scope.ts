import { descendantIds, type Service } from '../org/serviceTree';

/** The profile fields the scope rule reads. */
export interface ScopeProfile {
  role?: string;
  isManager?: boolean;
  primaryServiceId?: string | null;
}

export const isAdmin = (profile: ScopeProfile | null | undefined) => profile?.role === 'admin';

export const isManager = (profile: ScopeProfile | null | undefined) =>
  profile?.role === 'manager' || profile?.isManager === true;

export const canAccessManagerMode = (profile: ScopeProfile | null | undefined) =>
  isAdmin(profile) || isManager(profile);

/** Only members whose role is exactly "manager" have a scope document. */
export const hasScopeDocument = (profile: ScopeProfile | null | undefined) =>
  profile?.role === 'manager';

/**
 * The services whose statistics a member may see; the first rule that applies wins.
 * `scopeServiceIds` is the manager scope document's `allServiceIds` (null when there is none).
 */
export function allowedServiceIds(
  profile: ScopeProfile | null | undefined,
  services: readonly Service[],
  scopeServiceIds: readonly string[] | null,
): string[] {
  if (isAdmin(profile)) return services.map((s) => s.id);
  if (!isManager(profile)) return [];
  if (scopeServiceIds && scopeServiceIds.length > 0) return [...scopeServiceIds];
  const primary = profile?.primaryServiceId;
  if (primary) return [primary, ...descendantIds(primary, services)];
  return services.map((s) => s.id);
}

export function defaultServiceId(
  profile: ScopeProfile | null | undefined,
  allowed: readonly string[],
): string | null {
  if (isAdmin(profile)) return null;
  const primary = profile?.primaryServiceId ?? null;
  if (primary && allowed.includes(primary)) return primary;
  return allowed[0] ?? primary ?? null;
}

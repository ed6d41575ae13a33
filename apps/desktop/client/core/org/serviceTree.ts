export interface Service {
  id: string;
  name: string;
  /** null for a top service. */
  parentId: string | null;
  isActive?: boolean;
}

export interface ServiceNode extends Service {
  children: ServiceNode[];
}

/** Services count as active unless they say `isActive: false`. */
export function activeServices<T extends { isActive?: boolean }>(services: readonly T[]): T[] {
  return services.filter((service) => service.isActive !== false);
}

const byName = (a: Service, b: Service) => a.name.localeCompare(b.name, 'fr');

/**
 * Builds the service tree. A service whose parent is missing (or inactive, hence absent from the
 * list) becomes a root, so nothing is ever hidden; roots and children are sorted by name.
 */
export function buildServiceTree(services: readonly Service[]): ServiceNode[] {
  const nodes = new Map<string, ServiceNode>();
  for (const service of services) nodes.set(service.id, { ...service, children: [] });

  const roots: ServiceNode[] = [];
  for (const node of nodes.values()) {
    const parent = node.parentId ? nodes.get(node.parentId) : undefined;
    if (parent && parent !== node) parent.children.push(node);
    else roots.push(node);
  }
  const sortDeep = (list: ServiceNode[]) => {
    list.sort(byName);
    for (const node of list) sortDeep(node.children);
  };
  sortDeep(roots);
  return roots;
}

/**
 * The descendants of a service among `services`: its direct children in list order, then each
 * child's own descendants in the same way.
 */
export function descendantIds(serviceId: string, services: readonly Service[]): string[] {
  const result: string[] = [];
  const seen = new Set<string>([serviceId]);
  const visit = (parentId: string) => {
    const children = services.filter((s) => s.parentId === parentId && !seen.has(s.id));
    for (const child of children) {
      seen.add(child.id);
      result.push(child.id);
    }
    for (const child of children) visit(child.id);
  };
  visit(serviceId);
  return result;
}

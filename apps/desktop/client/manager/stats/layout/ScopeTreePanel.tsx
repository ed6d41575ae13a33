import { ChevronDown, ChevronRight, Folder, Globe } from 'lucide-react';
import { useMemo, useState } from 'react';

import { useOrg, useViewMode } from '../../../core';
import { useScopeAlerts } from '../hooks/useScopeAlerts';
import { colors } from '../kpi/kpiLibrary';

export const SCOPE_PANEL_WIDTH = 340;
const SELECTED_BACKGROUND = 'rgba(99,102,241,0.12)';
// The primary colour, in the shade that stays readable on the tint in either theme.
const SELECTED_TEXT = 'font-semibold text-indigo-700 dark:text-indigo-300';

interface TreeNode {
  id: string;
  name: string;
  children: TreeNode[];
}

/** The scope tree at the left of the manager pages: Global (administrators), then services. */
export function ScopeTreePanel({
  value,
  onChange,
}: {
  value: string | null;
  onChange: (scope: string | null) => void;
}) {
  const { org, serviceTree } = useOrg();
  const { allowedServiceIds, showGlobalOption } = useViewMode();
  const alerts = useScopeAlerts();
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const allowed = useMemo(() => new Set(allowedServiceIds), [allowedServiceIds]);

  // A node is shown when it is allowed or leads to an allowed one.
  const shown = (node: TreeNode): boolean =>
    allowed.has(node.id) || node.children.some((child) => shown(child));

  const toggle = (id: string) =>
    setCollapsed((set) => {
      const next = new Set(set);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const renderNode = (node: TreeNode, depth: number) => {
    if (!shown(node)) return null;
    const isAllowed = allowed.has(node.id);
    const selected = value === node.id;
    const hasChildren = node.children.some((child) => shown(child));
    const open = !collapsed.has(node.id);
    const alert = alerts[node.id];
    return (
      <li key={node.id}>
        <div
          className={`flex items-center gap-1 rounded-lg py-1.5 pr-2 text-sm ${
            isAllowed ? 'text-foreground' : 'text-muted-foreground'
          }`}
          style={{
            paddingLeft: 8 + 14 * depth,
            backgroundColor: selected ? SELECTED_BACKGROUND : undefined,
          }}
        >
          {hasChildren ? (
            <button
              type="button"
              onClick={() => toggle(node.id)}
              aria-label={open ? `Replier ${node.name}` : `Déplier ${node.name}`}
              aria-expanded={open}
              className="rounded p-0.5 hover:bg-surface"
            >
              {open ? (
                <ChevronDown className="size-3.5" aria-hidden="true" />
              ) : (
                <ChevronRight className="size-3.5" aria-hidden="true" />
              )}
            </button>
          ) : (
            <span className="w-[18px]" />
          )}
          <button
            type="button"
            onClick={() => (isAllowed ? onChange(node.id) : toggle(node.id))}
            aria-current={selected ? 'true' : undefined}
            className={`flex min-w-0 flex-1 items-center gap-2 text-left ${selected ? SELECTED_TEXT : ''}`}
          >
            <Folder className="size-4 shrink-0" aria-hidden="true" />
            <span className="truncate">{node.name}</span>
            {alert && (
              <span
                className="ml-auto size-2 shrink-0 rounded-full"
                style={{
                  backgroundColor:
                    alert === 'critical' ? colors.semantic.danger : colors.semantic.warning,
                }}
                data-alert={alert}
                aria-hidden="true"
              />
            )}
          </button>
        </div>
        {hasChildren && open && (
          <ul>{node.children.map((child) => renderNode(child, depth + 1))}</ul>
        )}
      </li>
    );
  };

  return (
    <nav
      aria-label="Périmètre"
      style={{ width: SCOPE_PANEL_WIDTH }}
      className="fixed inset-y-0 left-[72px] z-20 overflow-y-auto border-r border-panel-border bg-panel"
    >
      <div className="flex h-20 items-center border-b border-panel-border px-5">
        <p className="truncate text-lg font-bold text-foreground">{org?.name || 'Organisation'}</p>
      </div>
      <div className="p-3">
        {showGlobalOption && (
          <>
            <button
              type="button"
              onClick={() => onChange(null)}
              aria-current={value === null ? 'true' : undefined}
              className={`flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-sm ${value === null ? SELECTED_TEXT : 'text-foreground'}`}
              style={value === null ? { backgroundColor: SELECTED_BACKGROUND } : undefined}
            >
              <Globe className="size-4" aria-hidden="true" />
              Global
            </button>
            <hr className="my-2 border-panel-border" />
          </>
        )}
        <ul>{serviceTree.map((node) => renderNode(node, 0))}</ul>
      </div>
    </nav>
  );
}

import { Info } from 'lucide-react';

import { useKpiBibli } from './KpiBibliProvider';
import type { KpiKey } from './kpiLibrary';

/** "info KPIs": opens (or closes) the KPI library on these keys. */
export function KpiInfoButton({ keys }: { keys: KpiKey[] }) {
  const { toggle } = useKpiBibli();
  return (
    <button
      type="button"
      title="Info KPIs"
      onClick={() => toggle(keys)}
      className="inline-flex shrink-0 items-center gap-1 whitespace-nowrap rounded-md px-1.5 py-0.5 text-xs text-muted-foreground hover:bg-surface hover:text-foreground"
    >
      <Info className="size-3.5" aria-hidden="true" />
      info KPIs
    </button>
  );
}

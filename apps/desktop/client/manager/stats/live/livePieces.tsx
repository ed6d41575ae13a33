import { ChevronRight, TrendingDown, TrendingUp } from 'lucide-react';
import type { ReactNode } from 'react';
import { Link } from 'react-router-dom';

import { managerSemantic } from '../kpi/kpiLibrary';

/** "+4.6 pt vs sem. dernière" style chip; nothing for 0. */
export function DeltaChip({ delta, suffix }: { delta: number; suffix: string }) {
  if (!delta) return null;
  const up = delta > 0;
  const Icon = up ? TrendingUp : TrendingDown;
  return (
    <span
      className={`inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-semibold ${up ? 'text-green-700 dark:text-green-300' : 'text-red-700 dark:text-red-300'}`}
      style={{ backgroundColor: up ? managerSemantic.successBg : managerSemantic.dangerBg }}
    >
      <Icon className="size-3.5" aria-hidden="true" />
      {up ? '+' : ''}
      {delta.toFixed(1)}
      {suffix}
    </span>
  );
}

/** "✓ …" in the success colour at or above the threshold, "⚠ …" in the warning colour below. */
export function ThresholdVerdict({ above, children }: { above: boolean; children: ReactNode }) {
  return (
    <p
      className={`text-xs font-medium ${above ? 'text-green-700 dark:text-green-400' : 'text-amber-700 dark:text-amber-400'}`}
    >
      {above ? '✓' : '⚠'} {children}
    </p>
  );
}

export function TeamDetailsLink({ metric }: { metric: string }) {
  return (
    <Link
      to={`/manager/team-details?metric=${metric}`}
      className="inline-flex items-center gap-0.5 text-xs font-semibold text-indigo-700 hover:underline dark:text-indigo-300"
    >
      Détails par équipe <ChevronRight className="size-3.5" aria-hidden="true" />
    </Link>
  );
}

export function Card({ children, className = '' }: { children: ReactNode; className?: string }) {
  return (
    <section className={`rounded-2xl border border-panel-border bg-card p-5 ${className}`}>
      {children}
    </section>
  );
}

export const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

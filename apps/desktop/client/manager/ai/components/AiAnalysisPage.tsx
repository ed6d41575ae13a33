import {
  AlertCircle,
  AlertTriangle,
  ArrowRight,
  CheckCircle2,
  Clock,
  Eye,
  Loader2,
  Minus,
  RefreshCw,
  Shield,
  Sparkles,
  TrendingDown,
  TrendingUp,
} from 'lucide-react';
import { useEffect, useState } from 'react';

import { errorMessage, useOrg } from '../../../core';
import { colors } from '../../stats/kpi/kpiLibrary';
import { Card } from '../../stats/live/livePieces';
import { useManagerScope } from '../../stats/scope/ManagerScopeProvider';
import { generateAiAnalysis, type AiAnalysisResult, type Confidence } from '../services/aiAnalysis';

const CONFIDENCE: Record<Confidence, { label: string; className: string }> = {
  low: {
    label: 'Confiance faible',
    className: 'bg-amber-500/15 text-amber-800 dark:text-amber-300',
  },
  medium: {
    label: 'Confiance moyenne',
    className: 'bg-indigo-500/15 text-indigo-800 dark:text-indigo-300',
  },
  high: {
    label: 'Confiance élevée',
    className: 'bg-green-500/15 text-green-800 dark:text-green-300',
  },
};

function ConfidenceBadge({ value }: { value: Confidence }) {
  const badge = CONFIDENCE[value] ?? CONFIDENCE.medium;
  return (
    <span
      className={`inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-semibold ${badge.className}`}
    >
      <Shield className="size-3" aria-hidden="true" />
      {badge.label}
    </span>
  );
}

const SIGNAL = {
  positive: { Icon: CheckCircle2, color: colors.semantic.success, tint: colors.semantic.successBg },
  warning: { Icon: AlertTriangle, color: colors.semantic.warning, tint: colors.semantic.warningBg },
  neutral: { Icon: Eye, color: colors.brand.primary, tint: colors.brand.primaryBg },
} as const;

const STATUS = {
  up: { label: 'En hausse', Icon: TrendingUp, className: 'text-green-700 dark:text-green-400' },
  down: { label: 'En baisse', Icon: TrendingDown, className: 'text-red-700 dark:text-red-400' },
  stable: { label: 'Stable', Icon: Minus, className: 'text-indigo-700 dark:text-indigo-300' },
  mixed: { label: 'Mitigé', Icon: Eye, className: 'text-amber-700 dark:text-amber-400' },
} as const;

const PRIORITY = {
  1: { label: 'Priorité haute', color: colors.semantic.danger },
  2: { label: 'Priorité moyenne', color: colors.semantic.warning },
  3: { label: 'Priorité basse', color: colors.brand.primary },
} as const;

/** The page `/manager/ai`: the analysis of the current scope, asked again on each scope change. */
export function AiAnalysisPage() {
  const { scope } = useManagerScope();
  const { getServiceById } = useOrg();
  // Each request is a scope and a round: round 0 on opening or a scope change, then one more per
  // "Régénérer" (forcing the backend to compute again).
  const [rounds, setRounds] = useState<{ scope: string | null; round: number }>({
    scope,
    round: 0,
  });
  const round = rounds.scope === scope ? rounds.round : 0;
  const key = `${scope ?? 'global'}#${round}`;
  const [answer, setAnswer] = useState<{
    key: string;
    scope: string | null;
    result: AiAnalysisResult | null;
    error: string | null;
  } | null>(null);

  useEffect(() => {
    let cancelled = false;
    generateAiAnalysis(scope, round > 0).then(
      (result) => {
        if (cancelled) return;
        const ok = result.success && result.analysis;
        setAnswer({
          key,
          scope,
          result: ok ? result : null,
          error: ok ? null : 'Analyse non disponible',
        });
      },
      (failure: unknown) => {
        if (cancelled) return;
        setAnswer({
          key,
          scope,
          result: null,
          error: errorMessage(failure) || 'Erreur lors de la génération',
        });
      },
    );
    return () => {
      cancelled = true;
    };
    // `key` names the scope and the round.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const running = answer?.key !== key;
  const shown = answer && answer.scope === scope ? answer : null;
  const result = shown?.result ?? null;
  const error = shown?.error ?? null;
  const regenerate = () => setRounds({ scope, round: round + 1 });

  const scopeName = scope ? (getServiceById(scope)?.name ?? 'Service') : 'Global';
  const analysis = result?.analysis;

  return (
    <div className="space-y-5">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex items-center gap-3">
          <div className="flex size-11 items-center justify-center rounded-2xl bg-indigo-500/15">
            <Sparkles className="size-6 text-indigo-600 dark:text-indigo-300" aria-hidden="true" />
          </div>
          <div>
            <h1 className="text-2xl font-bold text-foreground">Analyse IA</h1>
            <p className="text-sm text-muted-foreground">{scopeName}</p>
          </div>
        </div>
        <div className="flex items-center gap-3">
          {analysis && (
            <span className="text-xs font-semibold text-muted-foreground" data-testid="ai-origin">
              {result.cached
                ? 'Depuis le cache'
                : result.fallback
                  ? 'Analyse simplifiée'
                  : `v${analysis.payloadVersion}`}
            </span>
          )}
          <button
            type="button"
            onClick={regenerate}
            disabled={running}
            className="inline-flex items-center gap-2 rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
          >
            {running ? (
              <Loader2 className="size-4 animate-spin" aria-hidden="true" />
            ) : (
              <RefreshCw className="size-4" aria-hidden="true" />
            )}
            {running ? 'Analyse en cours...' : 'Régénérer'}
          </button>
        </div>
      </header>

      {error ? (
        <Card>
          <p
            role="alert"
            className="flex items-center gap-2 text-sm font-semibold text-red-600 dark:text-red-400"
          >
            <AlertCircle className="size-5" aria-hidden="true" /> {error}
          </p>
        </Card>
      ) : !analysis ? (
        <div className="space-y-4" aria-busy="true" aria-label="Chargement">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-32 animate-pulse rounded-2xl bg-surface" />
          ))}
        </div>
      ) : (
        <>
          <Card className="space-y-3">
            <div className="flex flex-wrap items-center gap-2">
              <h2 className="text-base font-bold text-foreground">Synthèse</h2>
              <ConfidenceBadge value={analysis.overallConfidence} />
            </div>
            <p className="text-sm leading-relaxed text-foreground" data-testid="ai-summary">
              {analysis.summary}
            </p>
            {analysis.weekId && (
              <p className="text-xs text-muted-foreground">Semaine analysée : {analysis.weekId}</p>
            )}
          </Card>

          <section className="space-y-3">
            <h2 className="text-base font-bold text-foreground">Signaux clés</h2>
            <div className="grid gap-3 md:grid-cols-2">
              {analysis.keySignals.map((signal, index) => {
                const look = SIGNAL[signal.type] ?? SIGNAL.neutral;
                return (
                  <Card key={index} className="space-y-2">
                    <div className="flex items-start gap-3">
                      <span
                        className="flex size-9 shrink-0 items-center justify-center rounded-xl"
                        style={{ backgroundColor: look.tint }}
                      >
                        <look.Icon
                          className="size-5"
                          style={{ color: look.color }}
                          aria-hidden="true"
                        />
                      </span>
                      <div className="min-w-0 space-y-1">
                        <p className="font-semibold text-foreground">{signal.title}</p>
                        <ConfidenceBadge value={signal.confidence} />
                      </div>
                    </div>
                    <p className="text-sm text-muted-foreground">{signal.description}</p>
                    <div className="flex flex-wrap gap-1.5">
                      {signal.evidence.map((item, i) => (
                        <span
                          key={i}
                          className="rounded-full bg-surface px-2 py-0.5 text-xs text-foreground"
                        >
                          {item}
                        </span>
                      ))}
                    </div>
                  </Card>
                );
              })}
            </div>
          </section>

          <section className="space-y-3">
            <h2 className="text-base font-bold text-foreground">Analyse par dimension</h2>
            <div className="grid gap-3 md:grid-cols-2">
              {analysis.dimensionAnalysis.map((dimension, index) => {
                const status = STATUS[dimension.status] ?? STATUS.stable;
                return (
                  <Card key={index} className="space-y-1.5">
                    <div className="flex items-center justify-between gap-2">
                      <p className="font-semibold text-foreground">{dimension.dimensionLabel}</p>
                      <span
                        className={`inline-flex items-center gap-1 text-xs font-semibold ${status.className}`}
                      >
                        <status.Icon className="size-4" aria-hidden="true" /> {status.label}
                      </span>
                    </div>
                    <p className="text-sm text-muted-foreground">{dimension.interpretation}</p>
                  </Card>
                );
              })}
            </div>
          </section>

          <section className="space-y-3">
            <h2 className="text-base font-bold text-foreground">Recommandations</h2>
            {analysis.recommendations.map((rec, index) => {
              const priority = PRIORITY[rec.priority] ?? PRIORITY[3];
              return (
                <Card key={index} className="space-y-2">
                  <div className="flex flex-wrap items-center gap-2">
                    <span
                      className="flex size-7 items-center justify-center rounded-full text-xs font-bold text-white"
                      style={{ backgroundColor: priority.color }}
                      title={priority.label}
                      aria-label={priority.label}
                    >
                      {rec.priority}
                    </span>
                    <p className="font-semibold text-foreground">{rec.title}</p>
                    <span className="inline-flex items-center gap-1 rounded-full bg-surface px-2 py-0.5 text-xs text-foreground">
                      <Clock className="size-3" aria-hidden="true" />{' '}
                      {rec.horizon === '7d' ? '7 jours' : '30 jours'}
                    </span>
                    <ConfidenceBadge value={rec.confidence} />
                  </div>
                  <p className="text-sm text-muted-foreground">{rec.why}</p>
                  <ul className="space-y-1">
                    {rec.how.map((step, i) => (
                      <li key={i} className="flex items-start gap-2 text-sm text-foreground">
                        <ArrowRight
                          className="mt-0.5 size-4 shrink-0 text-indigo-500"
                          aria-hidden="true"
                        />{' '}
                        {step}
                      </li>
                    ))}
                  </ul>
                  {rec.expectedImpact && (
                    <p className="rounded-xl bg-green-500/10 p-2 text-sm text-green-800 dark:text-green-300">
                      {rec.expectedImpact}
                    </p>
                  )}
                </Card>
              );
            })}
          </section>

          {(analysis.watchouts.length > 0 || analysis.limitations.length > 0) && (
            <div className="grid gap-3 md:grid-cols-2">
              {analysis.watchouts.length > 0 && (
                <Card className="space-y-2">
                  <h2 className="text-base font-bold text-foreground">Points de vigilance</h2>
                  <ul className="list-disc space-y-1 pl-5 text-sm text-foreground">
                    {analysis.watchouts.map((item, i) => (
                      <li key={i}>{item}</li>
                    ))}
                  </ul>
                </Card>
              )}
              {analysis.limitations.length > 0 && (
                <Card className="space-y-2">
                  <h2 className="text-base font-bold text-foreground">Limites de cette analyse</h2>
                  <ul className="list-disc space-y-1 pl-5 text-sm text-foreground">
                    {analysis.limitations.map((item, i) => (
                      <li key={i}>{item}</li>
                    ))}
                  </ul>
                </Card>
              )}
            </div>
          )}

          <p className="text-center text-xs text-muted-foreground">
            Analyse générée par IA (modèle : {analysis.model}) · Cette analyse est indicative et ne
            constitue pas un conseil RH ou juridique
          </p>
        </>
      )}
    </div>
  );
}

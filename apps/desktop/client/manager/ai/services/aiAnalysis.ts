// The AI analysis of a scope: one call, never retried (the backend caches and decides).
import { httpsCallable } from '@quorvel/backend-client';

import { functions } from '../../../core';

export type Confidence = 'low' | 'medium' | 'high';

export interface AiAnalysis {
  summary: string;
  overallConfidence: Confidence;
  weekId?: string;
  keySignals: {
    type: 'positive' | 'warning' | 'neutral';
    title: string;
    description: string;
    confidence: Confidence;
    evidence: string[];
  }[];
  dimensionAnalysis: {
    dimensionLabel: string;
    status: 'up' | 'down' | 'stable' | 'mixed';
    interpretation: string;
  }[];
  recommendations: {
    priority: 1 | 2 | 3;
    title: string;
    horizon: string;
    confidence: Confidence;
    why: string;
    how: string[];
    expectedImpact?: string;
  }[];
  watchouts: string[];
  limitations: string[];
  model: string;
  payloadVersion: string | number;
}

export interface AiAnalysisResult {
  success: boolean;
  analysis: AiAnalysis | null;
  cached: boolean;
  fallback: boolean;
}

export async function generateAiAnalysis(
  scopeId: string | null,
  forceRefresh: boolean,
): Promise<AiAnalysisResult> {
  const call = httpsCallable<{ scopeId: string | null; forceRefresh: boolean }, AiAnalysisResult>(
    functions,
    'generateAiAnalysis',
  );
  return (await call({ scopeId, forceRefresh })).data;
}

// generateAiAnalysis {scopeId: string | null, forceRefresh: boolean} — managers and
// administrators, for a scope they may read (null: the whole organisation, administrators only).
// Answers {success, analysis, cached, fallback}: success false when the scope has no published
// figures for the last complete week (missing, or below the anonymity floor — the model is then
// not asked at all). Analyses are cached per organisation, scope, week and payload version in
// orgs/{orgId}/aiAnalyses (no client access); a rule-based one only for a few minutes when a
// model is set, so that the model is asked again once it is back. One model request runs at a
// time: the callables share two worker threads, and a slow model must not hold both.
#pragma once

#include "auth/rate_limiter.h"
#include "domains/analysis/ai_model.h"
#include "functions/callables.h"
#include "store/store.h"

#include <cstdint>
#include <functional>

namespace quorvel::functions::analysis {

// Forced regenerations allowed per member.
inline constexpr auth::RateRule kForcedRefreshes{.window_seconds = 3600, .max_events = 10};
// How long a rule-based analysis is served from the cache while a model is set.
inline constexpr std::int64_t kFallbackCacheSeconds = 600;

void register_ai_callable(CallableRegistry& callables, store::Store& store,
                          auth::RateLimiter& limiter, AiSettings settings,
                          std::function<std::int64_t()> clock);

}  // namespace quorvel::functions::analysis

// The rule-based analysis: the same shape as a language model's answer, written from the payload
// by fixed French templates. It is what the page shows ("Analyse simplifiée") when no model is set,
// or the model fails, times out or answers out of shape.
#pragma once

#include <nlohmann/json.hpp>

namespace quorvel::functions::analysis {

inline constexpr const char* kFallbackModel = "regles-v1";

// summary, overallConfidence, keySignals, dimensionAnalysis, recommendations, watchouts,
// limitations (weekId, model and payloadVersion are the caller's).
nlohmann::json fallback_analysis(const nlohmann::json& payload);

}  // namespace quorvel::functions::analysis

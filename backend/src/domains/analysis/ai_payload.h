// What an AI analysis of a scope is made from: the published figures of one week, the scope's
// four-week indicators and histories, and the signals the statistics raised. Aggregates only —
// never a member's name, answer or text — and nothing from a week below the anonymity floor.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::functions::analysis {

// Bumped whenever the payload or the answer's shape changes: cached analyses of another version
// are not served.
inline constexpr int kPayloadVersion = 1;

// The payload from the stored documents (weekly_{scope}_{week}, pulse_{scope},
// analytics_{scope}; the last two may be null). Nothing when the week has no published figures.
std::optional<nlohmann::json> analysis_payload(const std::string& week_id,
                                               const nlohmann::json& weekly,
                                               const nlohmann::json& pulse,
                                               const nlohmann::json& analytics);

}  // namespace quorvel::functions::analysis

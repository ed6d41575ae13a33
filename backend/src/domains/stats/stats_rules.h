// Access to orgs/{orgId}/managerStats/{docId}: read by id only, by administrators (every scope)
// and managers (the services allowed_scopes.h gives them, never "global"). Nobody lists the
// collection and nobody writes it: only the weekly job does.
#pragma once

#include "rules/rules.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::rules {

// The scope a statistics document id names ("pulse_s1", "analytics_global",
// "weekly_s1_2025-W07"), or nothing for any other id.
std::optional<std::string> stats_scope_of(std::string_view doc_id);

DocumentRules manager_stats_rules();

}  // namespace quorvel::rules

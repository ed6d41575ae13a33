// Which statistics scopes a member may read: the same rule, case for case, as the web client's
// allowedServiceIds (client/core/viewMode/scope.ts); both are run on the one table of cases in
// backend/tests/stats/allowed_scopes_cases.json.
//
// The first rule that applies wins: an administrator sees every active service and the whole
// organisation; a member whose role is "manager" and whose scope document lists services sees
// those; a manager (by role or by the isManager flag) sees their primary service and everything
// below it, or every active service when they have no primary service. Others see nothing.
#pragma once

#include "domains/stats/stats_inputs.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions::stats {

struct ScopeProfile {
  std::string role;
  bool is_manager = false;
  std::string primary_service_id;
};

bool is_admin(const ScopeProfile& profile);
bool is_manager(const ScopeProfile& profile);
// Only members whose role is exactly "manager" have a scope document.
bool has_scope_document(const ScopeProfile& profile);

// `active_services` in the organisation's order; `scope_service_ids` is the scope document's
// allServiceIds (nothing when there is none).
std::vector<std::string> allowed_service_ids(
    const ScopeProfile& profile, const std::vector<StatsService>& active_services,
    const std::optional<std::vector<std::string>>& scope_service_ids);

}  // namespace quorvel::functions::stats

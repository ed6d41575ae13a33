// Who may ask for reports and analyses: checks shared by the callables of this domain. Every
// refusal is permission-denied with a French message.
#pragma once

#include "common/status.h"
#include "domains/stats/allowed_scopes.h"
#include "functions/callables.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorvel::functions::analysis {

// The payload's `orgId`, which must be the caller's own organisation.
Result<std::string> payload_org(const CallContext& context, const nlohmann::json& data);

// The caller's profile in their organisation, refused when the organisation is suspended or the
// profile is missing or deactivated.
Result<stats::ScopeProfile> active_member(store::Store& store, const std::string& org_id,
                                          const std::string& uid);

// Refused unless the caller is an active administrator of an active organisation.
Status require_admin(store::Store& store, const std::string& org_id, const std::string& uid);

// The organisation's active services, in its order, with their names.
Result<std::vector<stats::StatsService>> active_services(store::Store& store,
                                                         const std::string& org_id);

// Refused unless the caller may read the statistics of `scope` ("global" or a service id): the
// same rule as the statistics documents' read rule.
Status require_scope(store::Store& store, const std::string& org_id, const std::string& uid,
                     const stats::ScopeProfile& profile, const std::string& scope);

}  // namespace quorvel::functions::analysis

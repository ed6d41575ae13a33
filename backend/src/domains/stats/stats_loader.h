// Reads what an organisation's statistics are computed from: services, members, check-ins,
// events, completed peer gifts and the anonymity threshold. Malformed records are left out here
// (a check-in without its status or five answers from 1 to 5, a record without a week), so the
// engine sees only well-formed inputs.
#pragma once

#include "common/status.h"
#include "domains/stats/stats_inputs.h"
#include "store/store.h"

#include <string>

namespace quorvel::functions::stats {

Result<StatsInputs> load_inputs(store::Store& store, const std::string& org_id);

}  // namespace quorvel::functions::stats

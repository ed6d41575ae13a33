// The overall games ranking, orgs/{orgId}/leaderboards/blindtest: every month's games ranking
// (`blindtest_{YYYY-MM}`, marked `kind: "games"`) added up. `individual`: uid, displayName,
// photoURL, primaryServiceId and serviceName as the member's latest month has them, wins and
// gamesPlayed summed, rank; ordered like a month (more wins first, then fewer games, then name).
// `teams`: services by the sum of their members' wins.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <string>

namespace quorvel::functions::rewards {

inline constexpr const char* kGamesBoardKind = "games";

Status write_overall_games(store::Store& store, const std::string& org_id);

}  // namespace quorvel::functions::rewards

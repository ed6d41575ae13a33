// The manager statistics of an organisation for one closed ISO week, computed from its inputs
// alone (no store, no clock), for the whole organisation ("global") and every active service:
//
//   weekly_{scope}_{weekId}  one week of a scope, for each week of the history
//   pulse_{scope}            the scope's picture of the closed week, with four-week indicators
//   analytics_{scope}        the scope's histories, ending with the closed week
//
// Check-ins count towards the service stored on them and every service above it; members count
// through their primary service. A scope-week below the anonymity floor, or suppressed so that it
// cannot be derived from the others (suppression.h), carries no figures at all.
#pragma once

#include "common/status.h"
#include "domains/stats/stats_inputs.h"
#include "store/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::functions::stats {

// Weeks in every history: the trends chart drops the last entry and shows eight.
inline constexpr int kHistoryWeeks = 12;

struct StatsDocument {
  std::string id;  // the document id inside managerStats
  store::Map data;
};

// Fails with invalid-argument for a malformed or non-existent week id, or a history shorter than
// one week.
Result<std::vector<StatsDocument>> compute_statistics(const StatsInputs& inputs,
                                                      std::string_view week_key,
                                                      int history_weeks = kHistoryWeeks);

// "weekly_{scope}_{week}", "pulse_{scope}", "analytics_{scope}".
std::string weekly_id(std::string_view scope, std::string_view week_key);
std::string pulse_id(std::string_view scope);
std::string analytics_id(std::string_view scope);

}  // namespace quorvel::functions::stats

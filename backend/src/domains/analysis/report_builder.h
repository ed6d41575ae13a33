// The CODIR report of an organisation: the last four complete ISO weeks, compared with the four
// weeks before. It is read from the published weekly statistics documents only, so a scope-week
// below the anonymity floor, or suppressed so that it cannot be derived from others, never enters
// it (the report may be shared on a public page). The builder is a pure function of its inputs.
#pragma once

#include "common/status.h"
#include "domains/stats/stats_inputs.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::functions::analysis {

// Weeks in a report window; the comparison window is the same length just before it.
inline constexpr int kReportWeeks = 4;

struct ReportInputs {
  std::string last_week;  // the last complete ISO week: the window ends with it
  std::string org_name;   // names the organisation's own alerts ("Organisation" when empty)
  std::vector<stats::StatsService> services;  // the organisation's active services
  // Weekly statistics documents by id ("weekly_{scope}_{week}"), as stored; absent ones are
  // simply missing. Needed: every scope for the two windows.
  std::map<std::string, nlohmann::json> weekly;
  std::int64_t active_members = 0;  // distinct members with a check-in in the window
  std::int64_t total_members = 0;   // active members
};

// The weeks of the two windows, oldest first: the comparison window then the report window.
std::vector<std::string> report_weeks(std::string_view last_week);

// The report document's fields (without generatedAt). Fails with failed-precondition when the
// organisation as a whole has fewer than two published weeks in the window.
Result<nlohmann::json> build_report(const ReportInputs& inputs);

// The id of the report of the window ending with `last_week`: one report per window.
std::string report_id(std::string_view last_week);

// "dd/mm/yyyy" of a day given as days since 1970-01-01.
std::string french_date(std::int64_t days);

}  // namespace quorvel::functions::analysis

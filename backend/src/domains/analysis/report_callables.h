// The report callables:
//   generateReport {orgId}                         administrators: the report of the last four
//                                                  complete weeks, one per window (a retry or a
//                                                  second call returns the same report)
//   shareReport {orgId, reportId}                  administrators: draws a new password, returned
//                                                  once; the previous one stops working
//   verifyReportPassword {orgId, reportId, passwordHash}
//                                                  public: the report's public fields when the
//                                                  password matches, {accepted: false} otherwise —
//                                                  the same for a wrong password, an unshared or
//                                                  an unknown report; throttled per address and
//                                                  per report, the throttle kept across restarts
// Reports are read, listed and deleted by administrators through the documents
// (report_rules.h); the password hash lives in orgs/{orgId}/reportShares/{reportId}, which no
// client reads or writes.
#pragma once

#include "auth/rate_limiter.h"
#include "functions/callables.h"
#include "store/store.h"
#include "store/triggers.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::functions::analysis {

// Failed checks allowed before the verification answers resource-exhausted.
inline constexpr auth::RateRule kVerifyPerAddress{.window_seconds = 600, .max_events = 10};
inline constexpr auth::RateRule kVerifyPerReport{.window_seconds = 3600, .max_events = 20};

void register_report_callables(CallableRegistry& callables, store::Store& store,
                               auth::RateLimiter& limiter,
                               const std::function<std::int64_t()>& clock);

// Builds and writes the report of the window ending with the last complete week at `now`, unless
// it exists; returns its id.
Result<std::string> write_report(store::Store& store, const std::string& org_id, std::int64_t now,
                                 const std::string& generated_by);

// Removes a deleted report's share record, unless the report was made again meanwhile.
void register_report_triggers(store::TriggerRegistry& triggers, store::Store& store);

}  // namespace quorvel::functions::analysis

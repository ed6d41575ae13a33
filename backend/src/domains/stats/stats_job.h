// The weekly close: once an ISO week has ended, every active organisation's statistics documents
// are computed for it (stats_engine.h) and written over the previous ones. Running it again for
// the same week writes the same figures, so a retry or the administration command
// (`admin stats run`) is always safe. A run record orgs/{orgId}/statsRuns/{weekId} tells the
// hourly job that the week is done.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include "domains/stats/stats_inputs.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::functions::stats {

// The last ISO week (UTC) that has ended at `now`.
std::string last_complete_week(std::int64_t now);

// Computes and writes one organisation's documents for `week_key`; returns how many. `adjust`
// may add to the inputs read from the store (the demo organisation's older history).
Result<int> run_statistics(store::Store& store, const std::string& org_id,
                           const std::string& week_key, int history_weeks,
                           const std::function<void(StatsInputs&)>& adjust = {});

// Every active organisation whose last complete week is not done yet; returns the documents
// written.
Result<int> run_due_statistics(store::Store& store, std::int64_t now);

void register_stats_job(store::Store& store, jobs::Scheduler& scheduler);

}  // namespace quorvel::functions::stats

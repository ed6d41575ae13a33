/*
 * Computes the closed week's statistics for the organisations still due and marks each as done.
 * The scheduled callback calls run_due_statistics, which fixes the week, walks the organisations
 * and hands those without a run record to run_statistics. That function loads the inputs, lets the
 * caller adjust them, computes the documents and commits them in slices. The run record goes in
 * last, so its presence means that the slices before it were committed.
 */
#include "domains/stats/stats_job.h"

#include "common/clock.h"
#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_loader.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"
#include "store/query.h"
#include "store/write.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions::stats {

namespace {

constexpr std::size_t kWritesPerCommit = 400;
constexpr std::int64_t kCheckEverySeconds = 3600;

}  // namespace

// Steps back from this week's Monday, not from the week number, so years of 52 or 53 weeks need no
// special case. For Thursday 20 February 2025, this_monday is the 17th; seven days earlier is the
// 10th, which gives "2025-W07".
std::string last_complete_week(std::int64_t now) {
  const std::int64_t today = now / kSecondsPerDay;
  const std::int64_t this_monday = rules::monday_of(rules::iso_week_of_day(today));
  return rules::iso_week_of_day(this_monday - 7).key();
}

Result<int> run_statistics(store::Store& store, const std::string& org_id,
                           const std::string& week_key, int history_weeks,
                           const std::function<void(StatsInputs&)>& adjust) {
  // The id is joined into document paths below; a slash would add segments and address another
  // document.
  if (org_id.empty() || org_id.find('/') != std::string::npos) {
    return invalid_argument("Organisation invalide.");
  }
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  if (!organisation.exists) return Status(Code::kNotFound, "Organisation introuvable : " + org_id);
  ASSIGN_OR_RETURN(auto inputs, load_inputs(store, org_id));
  if (adjust) adjust(inputs);
  ASSIGN_OR_RETURN(auto documents, compute_statistics(inputs, week_key, history_weeks));
  const std::string stats_path = "orgs/" + org_id + "/managerStats/";
  store::WriteBatch batch;
  for (auto& document : documents) {
    document.data["updatedAt"] = store::server_timestamp();
    batch.set(stats_path + document.id, std::move(document.data));
  }
  // Each slice is whole documents written over: redoing one after a failure is harmless.
  RETURN_IF_ERROR(std::move(batch).commit_in_slices(store, kWritesPerCommit));
  // Kept out of the batch above: if a slice fails, the function has already returned, no record
  // exists, and the next pass computes the week again.
  store::WriteBatch record;
  record.set("orgs/" + org_id + "/statsRuns/" + week_key,
             {{"documents", static_cast<std::int64_t>(documents.size())},
              {"finishedAt", store::server_timestamp()}});
  RETURN_IF_ERROR(std::move(record).commit(store));
  return static_cast<int>(documents.size());
}

Result<int> run_due_statistics(store::Store& store, std::int64_t now) {
  const std::string week = last_complete_week(now);
  ASSIGN_OR_RETURN(const auto query, store::collection_query("orgs"));
  ASSIGN_OR_RETURN(const auto organisations, store.query(query));
  int written = 0;
  for (const auto& organisation : organisations) {
    const auto* data = store::data_of(organisation);
    if (store::is_false(data, "isActive")) continue;
    const std::string org_id(organisation.id());
    // Unlike a failed run_statistics, a failed read here ends the pass. Organisations finished
    // earlier already have their record and are skipped next time.
    ASSIGN_OR_RETURN(const auto run, store.get(organisation.path + "/statsRuns/" + week));
    if (run.exists) continue;
    auto count = run_statistics(store, org_id, week, kHistoryWeeks);
    if (!count.ok()) {
      // One organisation's failure does not hold back the others; the next hour tries again.
      spdlog::error("statistics of {} for {}: {}", org_id, week, count.status().message());
      continue;
    }
    written += count.value();
  }
  return written;
}

void register_stats_job(store::Store& store, jobs::Scheduler& scheduler) {
  // The callback holds the store by reference, so the store must outlive the scheduled job.
  scheduler.every("stats.weekly-close", kCheckEverySeconds,
                  [&store](const nlohmann::json&) -> Status {
                    auto written = run_due_statistics(store, epoch_seconds());
                    if (!written.ok()) return written.status();
                    if (written.value() > 0) {
                      spdlog::info("statistics documents written: {}", written.value());
                    }
                    return Status::Ok();
                  });
}

}  // namespace quorvel::functions::stats

/*
 * Recomputes each active member's engagement snapshot from their ledger, once per organisation and
 * UTC day. An hourly task calls run_nightly_pulse, which skips organisations whose run record for
 * today exists and passes the others to compute_organisation_pulse. That builds one write per
 * member and commits them in batches. The run record is written only after all the snapshots, so
 * an organisation that failed half-way is done again at a later tick.
 */
#include "domains/mood/pulse_job.h"

#include "common/clock.h"
#include "domains/mood/pulse_score.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/write.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>
#include <utility>

namespace quorvel::functions::mood {

namespace {

constexpr std::int64_t kLedgerWindowDays = 60;
constexpr std::size_t kMaxRecentActions = 60;
// Bounds the size of one commit: 950 active members go out as 400, 400 and 150.
constexpr std::size_t kWritesPerCommit = 400;

// What the member did in the ledger window: credits earned and coins given.
Result<std::vector<PulseAction>> actions_of(store::Store& store, const std::string& member_path,
                                            std::int64_t now) {
  ASSIGN_OR_RETURN(const auto ledger_at, store::parse_path(member_path + "/ledger"));
  // The query takes the whole ledger; the time window is applied entry by entry in the loop.
  ASSIGN_OR_RETURN(const auto entries, store.query(store::Query{.collection = ledger_at}));
  std::vector<PulseAction> actions;
  const std::int64_t since = now - (kLedgerWindowDays * kSecondsPerDay);
  for (const auto& entry : entries) {
    const auto* at = store::field_of(entry.data.get(), "createdAt");
    const std::string type = store::text_or_empty(entry.data.get(), "type");
    std::string source = store::text_or_empty(entry.data.get(), "source");
    // An entry without a proper timestamp cannot be placed in the window and is skipped. One
    // exactly at the window's start is kept.
    if (at == nullptr || !at->is_timestamp() || at->as_timestamp().seconds < since) continue;
    if ((type != "earn" && type != "transfer_out") || !is_member_action(source)) continue;
    actions.push_back({at->as_timestamp().seconds, std::move(source)});
  }
  // Newest first is a contract with recent_actions, which stops at the first action that is too
  // old.
  std::sort(actions.begin(), actions.end(),
            [](const PulseAction& a, const PulseAction& b) { return a.at > b.at; });
  return actions;
}

// The snapshot's list: the newest actions of the 30-day window, one per day and kind.
store::Array recent_actions(const std::vector<PulseAction>& actions, std::int64_t now) {
  store::Array recent;
  std::set<std::pair<std::int64_t, std::string>> seen;
  for (const auto& action : actions) {
    if (action.at < now - (kPulseWindowDays * kSecondsPerDay) || recent.size() >= kMaxRecentActions)
      break;
    // The day is a UTC day. Three gifts on one day show as a single entry carrying the time of the
    // latest, since that one comes first; the cap counts entries after this merging.
    if (!seen.emplace(action.at / kSecondsPerDay, action.source).second) continue;
    recent.emplace_back(
        store::Map{{"at", store::Timestamp{action.at, 0}}, {"source", action.source}});
  }
  return recent;
}

// Only builds the write; the caller commits it. The stored snapshot is read first because the new
// one carries a score over from it.
Result<store::Write> snapshot_write(store::Store& store, const std::string& member_path,
                                    std::int64_t now) {
  ASSIGN_OR_RETURN(const auto actions, actions_of(store, member_path, now));
  const auto pulse = compute_pulse(actions, now);
  const std::string today = day_key(now / kSecondsPerDay);
  ASSIGN_OR_RETURN(const auto snapshot_at, store::parse_path(member_path + "/engagement/current"));
  ASSIGN_OR_RETURN(const auto current, store.get(snapshot_at.text));
  const store::Map* before = current.exists ? current.data.get() : nullptr;
  // The day before's score: the stored one when it is from an earlier day, else the one it kept.
  store::Value previous = pulse.score;
  // Without a usable stored score, previous stays equal to today's score, so a first snapshot
  // shows no change.
  if (const auto* score = store::field_of(before, "moodScore");
      score != nullptr && score->is_number()) {
    const bool same_day = store::text_or_empty(before, "day") == today;
    const auto* kept = store::field_of(before, "previousScore");
    // Keeps a second run on the same day from overwriting the comparison. If yesterday ended at 62
    // and today's first run stored 65 with previous 62, a rerun keeps 62 instead of taking 65.
    previous = same_day ? (kept != nullptr && kept->is_number() ? *kept : *score) : *score;
  }
  store::Map data{{"moodScore", pulse.score},
                  {"previousScore", std::move(previous)},
                  {"level", pulse.level},
                  {"recentActions", recent_actions(actions, now)},
                  {"day", today},
                  {"updatedAt", store::server_timestamp()}};
  if (pulse.gate) data["regularityGate"] = *pulse.gate;
  return store::set_write(snapshot_at, std::move(data));
}

}  // namespace

// Gives year-month-day with month and day padded to two digits. The text serves both as the run
// record's id and as the snapshot's day, so changing its form would make today's records
// unrecognisable.
std::string day_key(std::int64_t day) {
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  const std::int64_t z = day + 719468;
  // Division truncates towards zero, so a negative z is shifted first to land in the earlier
  // 400-year era of 146097 days.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - (era * 146097);
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - ((365 * yoe) + (yoe / 4) - (yoe / 100));
  // Months are counted from March (0) to February (11), which puts the leap day at the end of the
  // counted year.
  const std::int64_t mp = ((5 * doy) + 2) / 153;
  const std::int64_t d = doy - (((153 * mp) + 2) / 5) + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year. Day 0 gives era 4, yoe 369, doy 306 and mp
  // 10, hence day 1, month 1 and 369 + 1600 + 1 = 1970.
  const std::int64_t y = (yoe + (era * 400)) + (m <= 2 ? 1 : 0);
  const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(y) + "-" + two(m) + "-" + two(d);
}

// Returns the number of snapshots written. On an error, batches already committed stay in place; a
// rerun on the same day simply computes those members again.
Result<int> compute_organisation_pulse(store::Store& store, const std::string& org_id,
                                       std::int64_t now) {
  ASSIGN_OR_RETURN(const auto users_at, store::parse_path("orgs/" + org_id + "/users"));
  ASSIGN_OR_RETURN(const auto members, store.query(store::Query{.collection = users_at}));
  int written = 0;
  store::CommitRequest request;
  const auto flush = [&]() -> Status {
    if (request.writes.empty()) return Status::Ok();
    written += static_cast<int>(request.writes.size());
    // The exchange leaves an empty request behind, ready for the next batch. The count is raised
    // beforehand, but a failed commit makes the caller return the error instead of it.
    auto done = store.commit_and_wait(std::exchange(request, {}));
    return done.ok() ? Status::Ok() : done.status();
  };
  for (const auto& member : members) {
    if (!store::is_active(member.data.get())) continue;
    ASSIGN_OR_RETURN(auto write, snapshot_write(store, member.path, now));
    request.writes.push_back(std::move(write));
    if (request.writes.size() >= kWritesPerCommit) {
      if (auto s = flush(); !s.ok()) return s;
    }
  }
  // Sends the last batch, which is usually not full.
  if (auto s = flush(); !s.ok()) return s;
  return written;
}

Result<int> run_nightly_pulse(store::Store& store, std::int64_t now) {
  // Before the set UTC hour nothing is done. Any later tick of the same day will do, so a missed
  // hour is caught up by the next one.
  if ((now % kSecondsPerDay) / 3600 < kPulseHourUtc) return 0;
  const std::string today = day_key(now / kSecondsPerDay);
  ASSIGN_OR_RETURN(const auto orgs_at, store::parse_path("orgs"));
  ASSIGN_OR_RETURN(const auto organisations, store.query(store::Query{.collection = orgs_at}));
  int written = 0;
  for (const auto& organisation : organisations) {
    if (!store::is_active(organisation.data.get())) continue;
    const std::string org_id(organisation.id());
    ASSIGN_OR_RETURN(const auto run_at,
                     store::parse_path(organisation.path + "/pulseRuns/" + today));
    ASSIGN_OR_RETURN(const auto run, store.get(run_at.text));
    if (run.exists) continue;
    auto count = compute_organisation_pulse(store, org_id, now);
    if (!count.ok()) {
      // One organisation's failure does not hold back the others; the next hour tries again.
      spdlog::error("pulse of {}: {}", org_id, count.status().message());
      continue;
    }
    written += count.value();
    store::CommitRequest record;
    // Marks the day as done, even when the organisation had no active member and the count is 0.
    record.writes.push_back(store::set_write(
        run_at, {{"members", count.value()}, {"finishedAt", store::server_timestamp()}}));
    auto done = store.commit_and_wait(std::move(record));
    // Unlike a failed computation, a failed record ends the whole pass; organisations after this
    // one wait for a later tick.
    if (!done.ok()) return done.status();
  }
  return written;
}

// The task holds the store by reference, so the store must outlive the scheduler's use of it. Most
// of the hourly ticks find nothing to do, hence a log line only when something was written.
void register_pulse_job(store::Store& store, jobs::Scheduler& scheduler) {
  scheduler.every("mood.pulse-nightly", 3600, [&store](const nlohmann::json&) -> Status {
    auto written = run_nightly_pulse(store, epoch_seconds());
    if (!written.ok()) return written.status();
    if (written.value() > 0) spdlog::info("pulse snapshots written: {}", written.value());
    return Status::Ok();
  });
}

}  // namespace quorvel::functions::mood

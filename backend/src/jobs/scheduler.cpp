/*
 * Keeps tasks as rows of a jobs table and runs them on one worker thread. schedule() inserts a row
 * and wakes the loop; run_due() claims due rows in one transaction, runs their handlers outside
 * it, then records each outcome in a transaction of its own. A row goes from pending to running,
 * then to done, to failed, or back to pending for a retry. Register handlers before start(), since
 * the handler maps have no lock.
 */
#include "jobs/scheduler.h"

#include "common/clock.h"
#include "metrics/server_metrics.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace quorvel::jobs {

namespace {

struct Claimed {
  std::int64_t id;
  std::string kind;
  nlohmann::json payload;
  int attempts;
  std::optional<std::string> unique_key;
};

std::string recurring_key(const std::string& kind) { return "recurring:" + kind; }

}  // namespace

Scheduler::Scheduler(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {
  const auto lock = db_->lock();
  // The unique index covers open rows only, so a key can be used again once its task is done or
  // failed. SQLite treats NULL keys as distinct, so tasks without a key never collide.
  db_->exec(
      "CREATE TABLE IF NOT EXISTS jobs ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, run_at INTEGER NOT NULL,"
      " payload TEXT NOT NULL, state TEXT NOT NULL DEFAULT 'pending',"
      " attempts INTEGER NOT NULL DEFAULT 0, lease_until INTEGER NOT NULL DEFAULT 0,"
      " unique_key TEXT, last_error TEXT, finished_at INTEGER);"
      "CREATE INDEX IF NOT EXISTS jobs_due ON jobs(state, run_at);"
      "CREATE UNIQUE INDEX IF NOT EXISTS jobs_unique_open ON jobs(unique_key)"
      " WHERE state IN ('pending', 'running');");
}

Scheduler::~Scheduler() { stop(); }

void Scheduler::on(const std::string& kind, TaskHandler handler) {
  handlers_[kind] = std::move(handler);
}

void Scheduler::every(const std::string& kind, std::int64_t interval_seconds, TaskHandler handler) {
  handlers_[kind] = std::move(handler);
  intervals_[kind] = interval_seconds;
}

bool Scheduler::schedule(const std::string& kind, std::int64_t run_at,
                         const nlohmann::json& payload,
                         const std::optional<std::string>& unique_key) {
  const auto lock = db_->lock();
  // A row refused by the unique index is ignored rather than raised as an error; zero inserted
  // rows is how a duplicate shows.
  const int inserted =
      db_->prepare(
             "INSERT OR IGNORE INTO jobs (kind, run_at, payload, unique_key) VALUES (?, ?, ?, ?)")
          .bind(1, kind)
          .bind(2, run_at)
          .bind(3, payload.dump())
          .bind_optional(4, unique_key)
          .run();
  if (inserted > 0) {
    // Wakes the loop now: a task due at once does not wait for the next look.
    const std::lock_guard guard(mutex_);
    scheduled_ = true;
    wake_.notify_all();
  }
  return inserted > 0;
}

int Scheduler::run_due(std::int64_t now) {
  std::vector<Claimed> claimed;
  {
    sqlite::Transaction transaction(*db_);
    // The second condition takes back tasks whose lease ended without an outcome. At most 20 rows
    // are claimed, oldest run time first.
    auto rows = db_->prepare(
        "SELECT id, kind, payload, attempts, unique_key FROM jobs WHERE"
        " (state = 'pending' AND run_at <= ?1) OR (state = 'running' AND lease_until <= ?1)"
        " ORDER BY run_at, id LIMIT 20");
    rows.bind(1, now);
    while (rows.step()) {
      // A payload that does not parse becomes a discarded JSON value instead of throwing, so one
      // bad row does not stop the batch.
      claimed.push_back(Claimed{rows.integer(0), rows.text(1),
                                nlohmann::json::parse(rows.text(2), nullptr, false),
                                static_cast<int>(rows.integer(3)), rows.optional_text(4)});
    }
    for (const auto& task : claimed) {
      // The attempt is counted at the claim, so a run cut short by a crash counts too. Claimed at
      // 1000, a task can be claimed again from 1300.
      db_->prepare(
             "UPDATE jobs SET state = 'running', lease_until = ?, attempts = attempts + 1"
             " WHERE id = ?")
          .bind(1, now + kTaskLeaseSeconds)
          .bind(2, task.id)
          .run();
    }
    transaction.commit();
  }
  for (const auto& task : claimed) {
    const auto handler = handlers_.find(task.kind);
    Status outcome = handler == handlers_.end()
                         ? Status(Code::kUnimplemented, "no handler for " + task.kind)
                         : Status::Ok();
    if (handler != handlers_.end()) {
      try {
        outcome = handler->second(task.payload);
      } catch (const std::exception& failure) {
        outcome = Status{Code::kInternal, failure.what()};
      }
    }
    // task.attempts was read before the claim raised it; adding one gives the number now stored in
    // the row.
    const int attempts = task.attempts + 1;
    const bool settled = outcome.ok() || attempts >= kMaxTaskAttempts;
    metrics::server_metrics().record_job_run(outcome.ok() ? metrics::JobOutcome::kSucceeded
                                             : settled    ? metrics::JobOutcome::kFailed
                                                          : metrics::JobOutcome::kRetried);
    const auto finished = epoch_seconds();
    sqlite::Transaction transaction(*db_);
    if (settled) {
      if (!outcome.ok()) {
        spdlog::error("task {} ({}) failed for good: {}", task.id, task.kind, outcome.message());
      }
      db_->prepare("UPDATE jobs SET state = ?, finished_at = ?, last_error = ? WHERE id = ?")
          .bind(1, outcome.ok() ? "done" : "failed")
          .bind(2, finished)
          .bind(3, outcome.ok() ? "" : outcome.message())
          .bind(4, task.id)
          .run();
    } else {
      // Waits 60, 120, 240 and 480 seconds after failures 1 to 4; the fifth failure settles the
      // task as failed.
      db_->prepare("UPDATE jobs SET state = 'pending', run_at = ?, last_error = ? WHERE id = ?")
          .bind(1, finished + (std::int64_t{30} << attempts))
          .bind(2, outcome.message())
          .bind(3, task.id)
          .run();
    }
    transaction.commit();
    if (const auto interval = intervals_.find(task.kind); interval != intervals_.end()) {
      // Must follow the commit: a settled row has freed the key, so the next run is queued, even
      // after a final failure. If a retry is pending, its row still holds the key and this insert
      // is ignored.
      schedule(task.kind, finished + interval->second, nlohmann::json::object(),
               recurring_key(task.kind));
    }
  }
  return static_cast<int>(claimed.size());
}

void Scheduler::start() {
  if (worker_.joinable()) return;
  const auto now = epoch_seconds();
  // After a restart, a recurring task still open from before keeps its row and its run time,
  // because the key is taken.
  for (const auto& [kind, interval] : intervals_) {
    schedule(kind, now, nlohmann::json::object(), recurring_key(kind));
  }
  stopping_ = false;
  worker_ = std::thread([this] { loop(); });
}

// Waits for the batch in progress to finish. A handler on the worker must not call this, as the
// thread would join itself.
void Scheduler::stop() {
  {
    const std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Scheduler::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Cleared before the run, so a task queued during it sets the flag again and the wait below
    // returns at once.
    scheduled_ = false;
    // run_due() and handlers may call schedule(), which takes this mutex; holding it here would
    // deadlock.
    lock.unlock();
    int ran = 0;
    try {
      ran = run_due(epoch_seconds());
    } catch (const std::exception& failure) {
      spdlog::error("scheduler: {}", failure.what());
    }
    lock.lock();
    // After a batch that ran something the loop looks again immediately, as more than 20 tasks may
    // be due. Otherwise it looks about once a second, also after an exception.
    if (ran == 0) {
      wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || scheduled_; });
    }
  }
}

// Reports the newest row with this key, finished or not; empty when the key was never used.
std::optional<TaskState> Scheduler::state_of(const std::string& unique_key) const {
  const auto lock = db_->lock();
  auto row = db_->prepare("SELECT state FROM jobs WHERE unique_key = ? ORDER BY id DESC LIMIT 1");
  row.bind(1, unique_key);
  if (!row.step()) return std::nullopt;
  const auto state = row.text(0);
  if (state == "done") return TaskState::kDone;
  if (state == "failed") return TaskState::kFailed;
  if (state == "running") return TaskState::kRunning;
  return TaskState::kPending;
}

}  // namespace quorvel::jobs

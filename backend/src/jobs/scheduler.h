// Durable scheduler: tasks (kind, run time, JSON payload, state) kept in the platform database,
// run on a worker thread when due. A task runs once: it is claimed before it runs and marked done
// after; a task left "running" by a crash is claimed again after its lease ends, so handlers must
// be idempotent. Failed tasks are retried with back-off. Recurring jobs are tasks that schedule
// their next run when they finish.
#pragma once

#include "common/sqlite.h"
#include "common/status.h"

#include <nlohmann/json_fwd.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvel::jobs {

using TaskHandler = std::function<Status(const nlohmann::json& payload)>;

enum class TaskState { kPending, kRunning, kDone, kFailed };

inline constexpr int kMaxTaskAttempts = 5;
inline constexpr std::int64_t kTaskLeaseSeconds = 300;

class Scheduler {
 public:
  explicit Scheduler(std::shared_ptr<sqlite::Database> db);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Registers the handler of a task kind (before start()).
  void on(const std::string& kind, TaskHandler handler);
  // Registers a recurring job: `handler` runs every `interval_seconds`, first at start-up.
  void every(const std::string& kind, std::int64_t interval_seconds, TaskHandler handler);

  // Queues a task. With `unique_key`, a second task with the same key is not queued while the
  // first is pending or running; returns false then.
  bool schedule(const std::string& kind, std::int64_t run_at, const nlohmann::json& payload,
                const std::optional<std::string>& unique_key = std::nullopt);

  void start();
  void stop();
  // Runs the tasks due at `now` on the calling thread; returns how many ran.
  int run_due(std::int64_t now);

  [[nodiscard]] std::optional<TaskState> state_of(const std::string& unique_key) const;

 private:
  void loop();

  std::shared_ptr<sqlite::Database> db_;
  std::map<std::string, TaskHandler> handlers_;
  std::map<std::string, std::int64_t> intervals_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool scheduled_ = false;  // a task was queued since the loop last looked
  std::thread worker_;
};

}  // namespace quorvel::jobs

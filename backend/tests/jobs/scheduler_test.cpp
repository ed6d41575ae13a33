// The durable scheduler: tasks run once when due, survive a restart, retry after a failure.
#include "jobs/scheduler.h"
#include "common/clock.h"
#include "common/sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace fs = std::filesystem;
using quorvel::jobs::Scheduler;
using quorvel::jobs::TaskState;

namespace {

// The test name and process id keep tests and parallel runs apart; removing the folder first
// clears what an earlier process with the same id may have left. The folder is not created here.
fs::path fresh_folder(const std::string& name) {
  auto dir =
      fs::temp_directory_path() / ("quorvel-jobs-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

TEST(Scheduler, TaskRunsOnceWhenDueAndSurvivesARestart) {
  const auto dir = fresh_folder("once");
  {
    // This scheduler lives in its own scope, so it is destroyed before the second one opens the
    // database and can pass tasks on only through the disk.
    Scheduler first(quorvel::sqlite::open_platform_database(dir));
    EXPECT_TRUE(first.schedule("invitation.expire", 100, {{"id", "inv1"}}, std::string("inv1")));
    // A key already in use is refused, so one task runs below, not two.
    EXPECT_FALSE(first.schedule("invitation.expire", 100, {{"id", "inv1"}}, std::string("inv1")));
  }
  Scheduler second(quorvel::sqlite::open_platform_database(dir));
  std::vector<std::string> seen;
  second.on("invitation.expire", [&](const nlohmann::json& payload) {
    seen.push_back(payload["id"]);
    return quorvel::Status::Ok();
  });
  // The due time is inclusive: a task due at 100 is skipped at 99 and run at 100. At 1000 it is
  // done and not picked up again.
  EXPECT_EQ(second.run_due(99), 0);
  EXPECT_EQ(second.run_due(100), 1);
  EXPECT_EQ(second.run_due(1000), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"inv1"});
  EXPECT_EQ(second.state_of("inv1"), TaskState::kDone);
  fs::remove_all(dir);
}

TEST(Scheduler, FailedTaskIsRetriedLater) {
  const auto dir = fresh_folder("retry");
  Scheduler scheduler(quorvel::sqlite::open_platform_database(dir));
  int calls = 0;
  scheduler.on("flaky", [&](const nlohmann::json&) -> quorvel::Status {
    ++calls;
    if (calls == 1) return quorvel::Status{quorvel::Code::kUnavailable, "pas maintenant"};
    return quorvel::Status::Ok();
  });
  scheduler.schedule("flaky", 0, nlohmann::json::object(), std::string("flaky"));
  // The count covers tasks that were run, whatever their result: this one fails and still counts
  // as 1.
  EXPECT_EQ(scheduler.run_due(0), 1);
  EXPECT_EQ(scheduler.state_of("flaky"), TaskState::kPending);
  // An hour past the real clock, rather than past the 0 given to the first run, covers a retry
  // delay counted from either.
  const auto later = quorvel::epoch_seconds() + 3600;
  EXPECT_EQ(scheduler.run_due(later), 1);
  EXPECT_EQ(scheduler.state_of("flaky"), TaskState::kDone);
  EXPECT_EQ(calls, 2);
  fs::remove_all(dir);
}

}  // namespace

// The weekly reward on the durable scheduler, with a clock set to a Monday: a run killed half-way
// and taken up again after a restart, runs repeated, and runs racing pay each member once.
#include "domains/rewards/weekly_reward.h"

#include "common/clock.h"
#include "common/sqlite.h"
#include "jobs/scheduler.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace quorvel::functions::rewards {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::kDay;
// Half of them, the even ones, check in during W07. Without the inactive m0 that leaves 400 / 2 -
// 1 = 199 to pay, the figure the tests below compare with.
constexpr int kMembers = 400;
constexpr std::int64_t kReward = 30;
// Monday 17 February 2025, 09:00 UTC: the first day of 2025-W08.
constexpr std::int64_t kMonday = 20136 * kDay + std::int64_t{9} * 3600;

std::string uid_of(int i) { return "m" + std::to_string(i); }

// Members m0 … m399; the even ones checked in during 2025-W07, m0 is no longer active, and m1
// checked in during 2025-W08 only.
void seed_two_weeks(const fs::path& dir) {
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  Documents documents(**store);
  // Organisation o2 has a member who checked in but no reward setting, so z shows that a check-in
  // alone pays nothing.
  json writes = json::array(
      {set_write("orgs/o1", {{"name", "Acme"}, {"dovovodiRettings", {{"weeklyReward", kReward}}}}),
       set_write("orgs/o2", {{"name", "Sans récompense"}}),
       set_write("orgs/o2/users/z", {{"dovoVodir", 0}}),
       set_write("orgs/o2/checkins/z_2025-W07", {{"userId", "z"}, {"weekKey", "2025-W07"}})});
  for (int i = 0; i < kMembers; ++i) {
    const auto uid = uid_of(i);
    writes.push_back(set_write("orgs/o1/users/" + uid, {{"dovoVodir", 0}, {"isActive", i != 0}}));
    if (i % 2 == 0) {
      writes.push_back(set_write("orgs/o1/checkins/" + uid + "_2025-W07",
                                 {{"userId", uid}, {"weekKey", "2025-W07"}}));
    }
  }
  writes.push_back(
      set_write("orgs/o1/checkins/m1_2025-W08", {{"userId", "m1"}, {"weekKey", "2025-W08"}}));
  // The writes go in slices of at most 400. There are 4 + 400 + 200 + 1 = 605 of them, hence one
  // commit of 400 and one of 205.
  for (std::size_t start = 0; start < writes.size(); start += 400) {
    json part = json::array();
    for (std::size_t i = start; i < std::min(writes.size(), start + 400); ++i)
      part.push_back(writes[i]);
    ASSERT_TRUE(documents.commit(part).ok());
  }
  (*store)->close();
}

// Counts by source, so a member paid twice for a week shows as 2 even if the balance were right.
int weekly_entries(store::Store& store, const std::string& uid) {
  Documents documents(store);
  auto entries = documents.list("orgs/o1/users/" + uid + "/ledger");
  int count = 0;
  for (const auto& entry : *entries) count += entry.data["source"] == "weekly_reward" ? 1 : 0;
  return count;
}

// Looks at the even members only. m0 is among them but not eligible, so a finished run gives 199,
// not 200.
int members_paid(store::Store& store) {
  int paid = 0;
  for (int i = 0; i < kMembers; i += 2) paid += weekly_entries(store, uid_of(i)) > 0 ? 1 : 0;
  return paid;
}

// Each member's balance as profile, wallet and ledger state it, which must agree.
std::int64_t balance_of(store::Store& store, const std::string& org, const std::string& uid) {
  Documents documents(store);
  const auto profile = documents.get("orgs/" + org + "/users/" + uid);
  const auto wallet = documents.get("orgs/" + org + "/wallets/" + uid);
  const auto entries = documents.list("orgs/" + org + "/users/" + uid + "/ledger");
  std::int64_t sum = 0;
  // Amounts are added whatever the entry's type, which fits ledgers that hold credits only, as the
  // reward's do here.
  for (const auto& entry : *entries) sum += entry.data["amount"].get<std::int64_t>();
  const std::int64_t balance = (**profile).value("dovoVodir", std::int64_t{0});
  EXPECT_EQ(balance, sum) << uid;
  // A member who was never paid may have no wallet, so it is compared only when present.
  if (*wallet) EXPECT_EQ((**wallet)["balance"].get<std::int64_t>(), balance) << uid;
  return balance;
}

TEST(WeeklyReward, KilledHalfWayThenRestartedPaysEachMemberOnce) {
  const auto dir = fs::temp_directory_path() / ("quorvel-weekly-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The seeding closes its store before the fork below: an SQLite connection must not be carried
  // into a child process.
  seed_two_weeks(dir);

  // The first server: starts its scheduler on Monday morning and is killed while paying.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = store::open_sqlite_store({dir});
    // The child leaves through _exit, so it doesn't run the exit handlers and static destructors
    // it inherited from the test process. Either exit code makes WIFSIGNALED false in the parent,
    // which fails the test.
    if (!store.ok()) ::_exit(2);
    jobs::Scheduler scheduler(sqlite::open_platform_database(dir));
    register_weekly_reward(scheduler, **store, [] { return kMonday; });
    scheduler.start();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ::_exit(3);  // not killed in time
  }
  {
    // The parent follows the child's progress through a store of its own on the same directory,
    // opened after the fork.
    auto watcher = store::open_sqlite_store({dir});
    ASSERT_TRUE(watcher.ok());
    int paid = 0;
    // Stops at the first count of 20 or more, far below 199, so the kill lands inside the run. The
    // sleeps alone allow 4000 × 5 ms = 20 s.
    for (int i = 0; i < 4000 && paid < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      paid = members_paid(**watcher);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first server ended on its own";
    // Counted after waitpid, when the child can write nothing more, so the figure is final.
    const int at_kill = members_paid(**watcher);
    EXPECT_GT(at_kill, 0);
    EXPECT_LT(at_kill, kMembers / 2 - 1) << "the run finished before the kill";
    (*watcher)->close();
  }

  // The restarted server takes the task up once its lease is over.
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  // The reward's clock reads this variable through a reference, so assigning it later moves the
  // week. It is declared before the scheduler in order to outlive it.
  std::atomic<std::int64_t> now = kMonday;
  jobs::Scheduler scheduler(sqlite::open_platform_database(dir));
  register_weekly_reward(scheduler, **store, [&now] { return now.load(); });
  // Two clocks are at work: the scheduler is handed real time, moved past the lease the killed
  // process may still hold, while the reward sees the Monday in now. Exactly one task must run.
  EXPECT_EQ(scheduler.run_due(epoch_seconds() + jobs::kTaskLeaseSeconds + 1), 1);

  Documents documents(**store);
  for (int i = 0; i < kMembers; ++i) {
    const auto uid = uid_of(i);
    // m1 counts as not eligible here, since its only check-in belongs to the week that is still
    // open.
    const bool eligible = i % 2 == 0 && i != 0;
    EXPECT_EQ(weekly_entries(**store, uid), eligible ? 1 : 0) << uid;
    EXPECT_EQ(balance_of(**store, "o1", uid), eligible ? kReward : 0) << uid;
    // The notification is checked as well as the coins: the resumed run must not notify again
    // those paid before the kill.
    const auto notice = documents.list("orgs/o1/users/" + uid + "/notifications");
    EXPECT_EQ(notice->size(), eligible ? 1U : 0U) << uid;
  }
  EXPECT_EQ(balance_of(**store, "o2", "z"), 0);  // weeklyReward absent: nothing paid
  const auto pending = documents.get("orgs/o1/wallets/m2");
  EXPECT_EQ((**pending)["pendingCelebration"]["amount"], kReward);
  EXPECT_EQ((**pending)["pendingCelebration"]["sources"], json::array({"bonus"}));

  // Later runs of the same week pay nothing more; the next Monday pays 2025-W08.
  EXPECT_EQ(*pay_weekly_rewards(**store, kMonday + 3600), 0);
  // Monday 24 February opens W09, which makes W08 the week to pay.
  now = kMonday + 7 * kDay;
  EXPECT_EQ(scheduler.run_due(epoch_seconds() + 2 * kDay), 1);
  // m1 gets its first reward for W08. m2 didn't check in that week and stays at 30; paying W07
  // again would show as 60.
  EXPECT_EQ(balance_of(**store, "o1", "m1"), kReward);
  EXPECT_EQ(balance_of(**store, "o1", "m2"), kReward);
  (*store)->close();
  fs::remove_all(dir);
}

TEST(WeeklyReward, RacingRunsPayOnce) {
  const auto dir =
      fs::temp_directory_path() / ("quorvel-weekly-race-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  seed_two_weeks(dir);
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  std::atomic<int> paid = 0;
  std::vector<std::thread> runs;
  runs.reserve(3);
  for (int i = 0; i < 3; ++i) {
    runs.emplace_back([&] {
      // All three threads share one store and ask for the same week at the same moment, without
      // the scheduler, whose lease would otherwise keep them apart.
      auto count = pay_weekly_rewards(**store, kMonday);
      // A run that fails adds nothing. The others may split the members in any way, but their
      // counts must sum to 199, so no member is claimed by two runs.
      if (count.ok()) paid += count.value();
    });
  }
  for (auto& run : runs) run.join();
  EXPECT_EQ(paid, kMembers / 2 - 1);
  // Starts at 2 to leave out the inactive m0. The balances catch a double payment that the
  // returned counts would not show.
  for (int i = 2; i < kMembers; i += 2) EXPECT_EQ(balance_of(**store, "o1", uid_of(i)), kReward);
  (*store)->close();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::functions::rewards

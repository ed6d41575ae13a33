// Weekly games on the durable scheduler, with a real store and a clock the test moves: the next
// occurrence of each active schedule is created once however often, however concurrently and
// across however many restarts the job runs; stopped schedules make nothing; the following
// week's game comes once the first has passed, with other questions; a schedule waits for the
// first game its organiser chose, and filing or stopping it again changes nothing.
#include "domains/games/game_autopilot.h"

#include "common/sqlite.h"
#include "domains/games/game_callables.h"
#include "domains/games/game_content.h"
#include "domains/games/game_engine.h"
#include "jobs/scheduler.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::domains::games::autopilot_test {
namespace {

using functions::Documents;
using nlohmann::json;
using testing::kDay;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
// Sunday 17 March 2030, 17:46:40 UTC: far from the machine's clock.
constexpr std::int64_t kNow = 1'900'000'000;
// The Monday after, 18:30 UTC.
constexpr std::int64_t kMonday1830 = 1'899'936'000 + kDay + (18 * kHour) + (30 * kMinute);

// What a server process holds: the store, the scheduler on the platform database, the engine
// with its generation task, and the weekly job, all on the test's clock.
struct Process {
  std::unique_ptr<store::Store> store;
  std::unique_ptr<jobs::Scheduler> scheduler;
  std::unique_ptr<GameEngine> engine;
  std::unique_ptr<GameAutopilot> autopilot;

  Process(const std::filesystem::path& dir, const std::function<std::int64_t()>& now_ms) {
    store = std::move(*store::open_sqlite_store({dir}));
    scheduler = std::make_unique<jobs::Scheduler>(sqlite::open_platform_database(dir));
    engine = std::make_unique<GameEngine>(*store, shipped_content(), nullptr, now_ms);
    scheduler->on(kGenerateTask, [engine = engine.get()](const json& payload) {
      return engine->generate(payload["orgId"].get<std::string>(),
                              payload["gameId"].get<std::string>());
    });
    autopilot = std::make_unique<GameAutopilot>(*store, *engine, *scheduler, now_ms);
    autopilot->register_tasks();
  }
  ~Process() {
    autopilot.reset();
    engine.reset();
    scheduler.reset();
    store->close();
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
};

json schedule(int weekday, int hour, int minute, bool active) {
  return {{"gameType", "livequiz"},
          {"theme", "Sciences"},
          {"questionCount", 5},
          {"weekday", weekday},
          {"hour", hour},
          {"minute", minute},
          {"minPlayersForAutoStart", 4},
          {"autoStart", true},
          {"active", active},
          {"createdBy", "a1"},
          {"createdAt", functions::timestamp_value(kNow - kDay)}};
}

class GameAutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quorvel::testing::fresh_test_dir("game-autopilot");
    start();
    ASSERT_TRUE(documents()
                    .commit(json::array(
                        {functions::set_write("orgs/o1", {{"name", "Acme"}}),
                         functions::set_write("orgs/o1/users/a1", {{"displayName", "Alice Admin"},
                                                                   {"role", "admin"}})}))
                    .ok());
  }
  void TearDown() override {
    process_.reset();
    std::filesystem::remove_all(dir_);
  }

  void start() {
    process_ = std::make_unique<Process>(dir_, [this] { return now_ms_.load(); });
  }
  // The server stops, the clock moves on while it is down, and it starts again.
  void restart_at(std::int64_t seconds) {
    process_.reset();
    now_ms_ = seconds * 1000;
    start();
  }
  // Moves the clock to `seconds` and runs the tasks due then, and those they queued.
  void run_at(std::int64_t seconds) {
    now_ms_ = seconds * 1000;
    while (process_->scheduler->run_due(seconds) > 0) {
    }
  }
  Documents documents() { return Documents(*process_->store); }

  // The organisation's games, by id.
  std::map<std::string, json> games(const std::string& org_id = "o1") {
    auto listed = documents().list("orgs/" + org_id + "/addons/blindtest/games");
    EXPECT_TRUE(listed.ok());
    std::map<std::string, json> found;
    if (!listed.ok()) return found;
    for (const auto& game : *listed) found[game.id] = game.data;
    return found;
  }
  // The question ids the game drew.
  std::set<std::string> questions_of(const std::string& game_id) {
    const auto secret = documents().get(game_path("o1", game_id) + "/secret/answers");
    EXPECT_TRUE(secret.ok() && secret->has_value());
    std::set<std::string> ids;
    if (secret.ok() && secret->has_value()) {
      for (const auto& item : (**secret)["items"]) ids.insert(item["id"].get<std::string>());
    }
    return ids;
  }

  std::filesystem::path dir_;
  std::atomic<std::int64_t> now_ms_ = kNow * 1000;
  std::unique_ptr<Process> process_;
};

TEST(WeeklySlots, TheNextOccurrenceIsTheFirstMomentOfTheSlotStrictlyAfter) {
  struct Case {
    const char* name;
    WeeklySlot slot;
    std::int64_t after;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"later in the week", {1, 18, 30}, kNow, kMonday1830},
      {"a second before, the same day", {1, 18, 30}, kMonday1830 - 1, kMonday1830},
      {"at the very moment: next week", {1, 18, 30}, kMonday1830, kMonday1830 + (7 * kDay)},
      {"later the same day: next week", {1, 18, 30}, kMonday1830 + kHour, kMonday1830 + (7 * kDay)},
      {"the same weekday, earlier hour", {0, 9, 0}, kNow, 1'899'936'000 + (7 * kDay) + (9 * kHour)},
      {"on the hour", {6, 0, 0}, kNow, 1'899'936'000 + (6 * kDay)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = next_occurrence(c.slot, c.after);
    EXPECT_EQ(at, c.expected);
    EXPECT_GT(at, c.after);
    EXPECT_LE(at, c.after + (7 * kDay));
    const auto back = slot_of(at);
    EXPECT_EQ(back.weekday, c.slot.weekday);
    EXPECT_EQ(back.hour, c.slot.hour);
    EXPECT_EQ(back.minute, c.slot.minute);
  }
}

TEST_F(GameAutopilotTest, EachActiveScheduleGetsItsNextGameOnceWhateverRunsTheJob) {
  ASSERT_TRUE(
      documents()
          .commit(json::array(
              {functions::set_write("orgs/o1/gameSchedules/weekly", schedule(1, 18, 30, true)),
               functions::set_write("orgs/o1/gameSchedules/stopped", schedule(2, 12, 0, false)),
               // A suspended organisation's schedule waits.
               functions::set_write("orgs/o2", {{"name", "Fermée"}, {"isActive", false}}),
               functions::set_write("orgs/o2/gameSchedules/weekly", schedule(1, 18, 30, true))}))
          .ok());
  // At start-up, then twice at once, then after a restart an hour later.
  run_at(kNow);
  {
    std::thread first([this] { EXPECT_TRUE(process_->autopilot->run().ok()); });
    std::thread second([this] { EXPECT_TRUE(process_->autopilot->run().ok()); });
    first.join();
    second.join();
  }
  restart_at(kNow + kHour);
  run_at(kNow + kHour);
  EXPECT_TRUE(games("o2").empty());
  auto found = games();
  ASSERT_EQ(found.size(), 1U);
  const auto [first_id, first] = *found.begin();
  EXPECT_EQ(first["source"], "autopilot");
  EXPECT_EQ(first["scheduleId"], "weekly");
  EXPECT_EQ(functions::timestamp_seconds(first["scheduledAt"]), kMonday1830);
  EXPECT_EQ(first["gameType"], "livequiz");
  EXPECT_EQ(first["quizConfig"]["theme"], "Sciences");
  EXPECT_EQ(first["quizConfig"]["questionCount"], 5);
  EXPECT_EQ(first["minPlayersForAutoStart"], 4);
  EXPECT_EQ(first["createdBy"], "a1");
  EXPECT_EQ(first["status"], "scheduled") << "generated as a scheduled game is";

  // While the game is ahead, every hourly run finds it.
  run_at(kMonday1830 - kHour);
  ASSERT_TRUE(process_->autopilot->run().ok());
  EXPECT_EQ(games().size(), 1U);
  // Once it has passed, the following Monday's game, once, with other questions.
  for (int round = 0; round < 2; ++round) {
    run_at(kMonday1830 + kHour);
    ASSERT_TRUE(process_->autopilot->run().ok());
  }
  run_at(kMonday1830 + kHour);
  found = games();
  ASSERT_EQ(found.size(), 2U);
  found.erase(first_id);
  const auto& [next_id, next] = *found.begin();
  EXPECT_EQ(functions::timestamp_seconds(next["scheduledAt"]), kMonday1830 + (7 * kDay));
  EXPECT_EQ(next["source"], "autopilot");
  EXPECT_EQ(next["status"], "scheduled");
  const auto before = questions_of(first_id);
  const auto after = questions_of(next_id);
  EXPECT_EQ(before.size(), 8U) << "5 questions and 3 sudden-death spares";
  for (const auto& id : after) EXPECT_FALSE(before.contains(id)) << id << " asked again";
}

TEST_F(GameAutopilotTest, AScheduleBeginsWithItsFirstGameAndStopsForGood) {
  // Filed with a first game three Mondays ahead: the weeks before it get nothing.
  const auto first_at = kMonday1830 + (14 * kDay);
  const CreateGame first{.org_id = "o1",
                         .creator_uid = "a1",
                         .type = GameType::kBlindTest,
                         .scheduled_at = first_at,
                         .theme = "80s",
                         .question_count = 5,
                         .min_players = 6};
  const auto id = file_schedule(*process_->store, first);
  ASSERT_TRUE(id.ok()) << id.status().message();
  const auto again = file_schedule(*process_->store, first);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *id) << "a retry";
  auto filed = documents().get(schedule_path("o1", *id));
  ASSERT_TRUE(filed.ok() && filed->has_value());
  const auto& stored = **filed;
  EXPECT_EQ(stored["gameType"], "blindtest");
  EXPECT_EQ(stored["theme"], "80s");
  EXPECT_EQ(stored["weekday"], 1);
  EXPECT_EQ(stored["hour"], 18);
  EXPECT_EQ(stored["minute"], 30);
  EXPECT_EQ(stored["minPlayersForAutoStart"], 6);
  EXPECT_EQ(stored["autoStart"], true);
  EXPECT_EQ(stored["active"], true);
  EXPECT_EQ(stored["createdBy"], "a1");

  run_at(kNow);
  auto found = games();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(functions::timestamp_seconds(found.begin()->second["scheduledAt"]), first_at);
  EXPECT_EQ(found.begin()->second["config"]["theme"], "80s");
  EXPECT_EQ(found.begin()->second["status"], "scheduled");

  // Stopped: the game already made stays, no other comes; stopping again changes nothing.
  ASSERT_TRUE(stop_schedule(*process_->store, "o1", *id, "a1").ok());
  ASSERT_TRUE(stop_schedule(*process_->store, "o1", *id, "a1").ok());
  EXPECT_EQ(stop_schedule(*process_->store, "o1", "absent", "a1").code(), Code::kNotFound);
  const auto stopped = documents().get(schedule_path("o1", *id));
  ASSERT_TRUE(stopped.ok() && stopped->has_value());
  EXPECT_EQ((**stopped)["active"], false);
  EXPECT_EQ((**stopped)["stoppedBy"], "a1");
  restart_at(first_at + kHour);
  run_at(first_at + kHour);
  ASSERT_TRUE(process_->autopilot->run().ok());
  EXPECT_EQ(games().size(), 1U);

  // Filed again, it picks up with the coming week.
  const auto refiled = file_schedule(*process_->store, first);
  ASSERT_TRUE(refiled.ok());
  EXPECT_EQ(*refiled, *id);
  ASSERT_TRUE(process_->autopilot->run().ok());
  found = games();
  ASSERT_EQ(found.size(), 2U);
  std::set<std::int64_t> times;
  for (const auto& [game_id, game] : found) {
    times.insert(functions::timestamp_seconds(game["scheduledAt"]).value_or(0));
  }
  EXPECT_EQ(times, (std::set<std::int64_t>{first_at, first_at + (7 * kDay)}));
}

}  // namespace
}  // namespace quorvel::domains::games::autopilot_test

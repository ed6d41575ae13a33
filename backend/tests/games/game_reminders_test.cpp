// The game reminders on the durable scheduler, with a clock the test moves: the timed reminders
// reach the registrants only and skip the moments already past when the game is scheduled; a
// task looks at the game when it runs (cancelled, finished, started, moved: nothing); reminders
// queued before a restart are sent after it unless the next one has overtaken them; a task run
// twice tells each member once; the lobby reminder goes to the registrants not in the lobby.
#include "domains/games/game_reminders.h"

#include "common/sqlite.h"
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
#include <vector>

namespace quorvel::domains::games {
namespace {

using functions::Documents;
using nlohmann::json;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
using testing::kDay;
// Scheduling moments of the tests: 2030, far from the machine's clock.
constexpr std::int64_t kNow = 1'900'000'000;

const std::vector<std::string> kTimedTypes = {
    "blindtest_one_hour_before", "blindtest_fifteen_min_before", "blindtest_one_min_before"};

// What a server process holds: the store, the scheduler on the platform database, the engine and
// the reminders, all on the test's clock.
struct Process {
  std::unique_ptr<store::Store> store;
  std::unique_ptr<jobs::Scheduler> scheduler;
  std::unique_ptr<GameEngine> engine;
  std::unique_ptr<GameReminders> reminders;

  Process(const std::filesystem::path& dir, const std::function<std::int64_t()>& now_ms) {
    store = std::move(*store::open_sqlite_store({dir}));
    scheduler = std::make_unique<jobs::Scheduler>(sqlite::open_platform_database(dir));
    engine = std::make_unique<GameEngine>(*store, shipped_content(), nullptr, now_ms);
    reminders = std::make_unique<GameReminders>(*store, *scheduler, now_ms);
    reminders->register_task();
    engine->set_reminders(reminders.get());
  }
  ~Process() {
    reminders.reset();
    engine.reset();
    scheduler.reset();
    store->close();
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
};

class GameRemindersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quorvel::testing::fresh_test_dir("game-reminders");
    start();
    json writes = json::array({functions::set_write("orgs/o1", {{"name", "Acme"}})});
    for (const char* uid : {"a1", "u1", "u2", "u3", "u4"}) {
      writes.push_back(functions::set_write(
          std::string("orgs/o1/users/") + uid,
          {{"displayName", std::string("Joueur ") + uid}, {"dovoVodir", 100}}));
    }
    ASSERT_TRUE(Documents(*process_->store).commit(writes).ok());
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
  GameEngine& engine() { return *process_->engine; }

  // Moves the clock to `seconds` and runs the tasks due then; returns how many ran.
  int run_at(std::int64_t seconds) {
    now_ms_ = seconds * 1000;
    return process_->scheduler->run_due(seconds);
  }

  // A live quiz created and scheduled at `now` for `scheduled_at`, with u1 and u2 registered and
  // u3 registered then gone; u4 never registers.
  std::string scheduled_quiz(std::int64_t now, std::int64_t scheduled_at, int min_players = 8) {
    now_ms_ = now * 1000;
    auto id = engine().create({.org_id = "o1",
                               .creator_uid = "a1",
                               .type = GameType::kLiveQuiz,
                               .scheduled_at = scheduled_at,
                               .theme = "Sciences",
                               .min_players = min_players});
    EXPECT_TRUE(id.ok()) << id.status().message();
    EXPECT_TRUE(engine().generate("o1", *id).ok());
    for (const char* uid : {"u1", "u2", "u3"}) {
      EXPECT_TRUE(engine().register_member("o1", *id, uid).ok());
    }
    EXPECT_TRUE(engine().unregister_member("o1", *id, "u3").ok());
    return *id;
  }

  // The notifications of `type` about the game that `uid` holds.
  std::vector<json> notices(const std::string& uid, const std::string& type,
                            const std::string& game_id) {
    auto listed = Documents(*process_->store).list("orgs/o1/users/" + uid + "/notifications");
    EXPECT_TRUE(listed.ok());
    std::vector<json> found;
    for (const auto& notice : *listed) {
      const auto about = notice.data.value("data", json::object()).value("gameId", "");
      if (notice.data.value("type", "") == type && about == game_id) {
        found.push_back(notice.data);
      }
    }
    return found;
  }
  // The timed reminder types each member got about the game, once each.
  std::set<std::string> timed_told(const std::string& uid, const std::string& game_id) {
    std::set<std::string> told;
    for (const auto& type : kTimedTypes) {
      const auto count = notices(uid, type, game_id).size();
      EXPECT_LE(count, 1U) << uid << " " << type;
      if (count > 0) told.insert(type);
    }
    return told;
  }
  void set_game(const std::string& game_id, const json& fields) {
    std::vector<std::pair<std::string, json>> updates;
    for (const auto& [name, value] : fields.items()) updates.emplace_back(name, value);
    ASSERT_TRUE(
        Documents(*process_->store)
            .commit(json::array({functions::update_write(game_path("o1", game_id), updates)}))
            .ok());
  }

  std::filesystem::path dir_;
  std::atomic<std::int64_t> now_ms_ = kNow * 1000;
  std::unique_ptr<Process> process_;
};

TEST_F(GameRemindersTest, TimedRemindersReachRegistrantsOnlyAndSkipMomentsPastAtScheduling) {
  struct Case {
    const char* name;
    std::int64_t lead;  // how long before its start the game is scheduled
    std::set<std::string> told;
  };
  const std::vector<Case> cases = {
      {"two hours ahead", 2 * kHour, {kTimedTypes.begin(), kTimedTypes.end()}},
      {"exactly one hour ahead", kHour, {kTimedTypes[1], kTimedTypes[2]}},
      {"thirty minutes ahead", 30 * kMinute, {kTimedTypes[1], kTimedTypes[2]}},
      {"ten minutes ahead", 10 * kMinute, {kTimedTypes[2]}},
      {"ninety seconds ahead", 90, {kTimedTypes[2]}},
  };
  std::int64_t day = kNow;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    day += kDay;
    const auto start = day + c.lead;
    const auto game = scheduled_quiz(day, start);
    // The scheduler looks at once, then through each moment of the game up to its start.
    run_at(day);
    for (const std::int64_t before : {kHour, 15 * kMinute, kMinute, std::int64_t{0}}) {
      if (start - before > day) run_at(start - before);
    }
    EXPECT_EQ(timed_told("u1", game), c.told);
    EXPECT_EQ(timed_told("u2", game), c.told);
    EXPECT_TRUE(timed_told("u3", game).empty()) << "unregistered";
    EXPECT_TRUE(timed_told("u4", game).empty()) << "never registered";
  }
  // What a member reads, and what it opens.
  const auto game = scheduled_quiz(day + kDay, day + kDay + 20 * kMinute);
  run_at(day + kDay + 5 * kMinute);
  const auto told = notices("u1", "blindtest_fifteen_min_before", game);
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told[0]["title"], "Dans 15 minutes");
  EXPECT_EQ(told[0]["body"], "Quiz Sciences commence dans 15 minutes.");
  EXPECT_EQ(told[0]["data"], json({{"gameId", game}}));
  EXPECT_EQ(told[0]["isRead"], false);
}

TEST_F(GameRemindersTest, ATaskLooksAtTheGameWhenItRuns) {
  struct Case {
    const char* name;
    std::function<void(const std::string& game, std::int64_t start)> change;
    bool told;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const std::string&, std::int64_t) {}, true},
      {"cancelled",
       [this](const std::string& game, std::int64_t) {
         set_game(game, {{"status", "cancelled"}});
       },
       false},
      {"finished",
       [this](const std::string& game, std::int64_t) {
         set_game(game, {{"status", "finished"}});
       },
       false},
      {"moved to the next day",
       [this](const std::string& game, std::int64_t start) {
         set_game(game, {{"scheduledAt", functions::timestamp_value(start + kDay)}});
       },
       false},
      {"started early by an administrator",
       [this](const std::string& game, std::int64_t) {
         ASSERT_TRUE(engine().open_lobby("o1", game).ok());
         for (const char* uid : {"u1", "u2"}) ASSERT_TRUE(engine().join("o1", game, uid).ok());
         ASSERT_TRUE(engine().start("o1", game).ok());
       },
       false},
  };
  std::int64_t day = kNow;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    day += kDay;
    const auto start = day + 2 * kHour;
    const auto game = scheduled_quiz(day, start);
    now_ms_ = (start - 90 * kMinute) * 1000;
    c.change(game, start);
    run_at(start - kHour);
    EXPECT_EQ(notices("u1", "blindtest_one_hour_before", game).size(), c.told ? 1U : 0U);
  }
}

TEST_F(GameRemindersTest, RemindersDueWhileTheServerWasDownAreSentOnceAfterItUnlessOvertaken) {
  const auto start = kNow + 2 * kHour;
  const auto game = scheduled_quiz(kNow, start);
  // Down through the one-hour moment only: sent as the server starts again.
  restart_at(start - 50 * kMinute);
  run_at(start - 50 * kMinute);
  EXPECT_EQ(timed_told("u1", game), std::set<std::string>{kTimedTypes[0]});

  // Down through the one-hour and the fifteen-minute moments: only the fifteen-minute one is
  // sent, then the one-minute one on time.
  const auto later = scheduled_quiz(kNow + kDay, kNow + kDay + 2 * kHour);
  restart_at(kNow + kDay + 2 * kHour - 10 * kMinute);
  run_at(kNow + kDay + 2 * kHour - 10 * kMinute);
  EXPECT_EQ(timed_told("u1", later), std::set<std::string>{kTimedTypes[1]});
  run_at(kNow + kDay + 2 * kHour - kMinute);
  EXPECT_EQ(timed_told("u1", later), (std::set<std::string>{kTimedTypes[1], kTimedTypes[2]}));

  // Down past the start: the game time has come, nothing is sent late.
  const auto missed = scheduled_quiz(kNow + 2 * kDay, kNow + 2 * kDay + 20 * kMinute);
  restart_at(kNow + 2 * kDay + 21 * kMinute);
  run_at(kNow + 2 * kDay + 21 * kMinute);
  EXPECT_TRUE(timed_told("u1", missed).empty());
}

TEST_F(GameRemindersTest, ATaskRunTwiceTellsEachMemberOnce) {
  const auto start = kNow + 2 * kHour;
  const auto game = scheduled_quiz(kNow, start);
  // Scheduling the same game again (a retried generation) queues nothing more.
  process_->reminders->game_scheduled("o1", game, start);
  EXPECT_EQ(run_at(start - kHour), 1);
  EXPECT_EQ(notices("u1", "blindtest_one_hour_before", game).size(), 1U);
  // The same task again (a retry after a crash that came once the members were told).
  const json task = {{"orgId", "o1"},
                     {"gameId", game},
                     {"type", "blindtest_one_hour_before"},
                     {"scheduledAt", start}};
  const auto again = process_->reminders->run(task);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), 0);
  for (const char* uid : {"u1", "u2"}) {
    EXPECT_EQ(notices(uid, "blindtest_one_hour_before", game).size(), 1U) << uid;
  }
}

TEST_F(GameRemindersTest, TheLobbyReminderGoesOnceToRegistrantsNotInTheLobby) {
  const auto start = kNow + 2 * kHour;
  const auto game = scheduled_quiz(kNow, start);
  ASSERT_TRUE(engine().register_member("o1", game, "u3").ok());  // back again
  // The lobby opens on its own five minutes before the start.
  now_ms_ = (start - 5 * kMinute) * 1000;
  ASSERT_TRUE(engine().advance("o1", game).ok());
  ASSERT_TRUE(engine().join("o1", game, "u1").ok());
  ASSERT_TRUE(engine().join("o1", game, "u3").ok());
  ASSERT_TRUE(engine().leave("o1", game, "u3").ok());
  ASSERT_TRUE(engine().join("o1", game, "u4").ok());
  run_at(start - 5 * kMinute + kLobbyReminderDelaySeconds - 1);
  EXPECT_TRUE(notices("u2", "blindtest_lobby_reminder", game).empty()) << "not yet";
  run_at(start - 5 * kMinute + kLobbyReminderDelaySeconds);
  struct Member {
    const char* uid;
    const char* who;
    bool told;
  };
  const std::vector<Member> members = {
      {"u1", "registered, in the lobby", false},
      {"u2", "registered, not in the lobby", true},
      {"u3", "registered, left the lobby", true},
      {"u4", "in the lobby without registering", false},
      {"a1", "neither", false},
  };
  // Again, as a retried task would.
  ASSERT_TRUE(process_->reminders
                  ->run({{"orgId", "o1"}, {"gameId", game}, {"type", "blindtest_lobby_reminder"}})
                  .ok());
  for (const auto& member : members) {
    const auto told = notices(member.uid, "blindtest_lobby_reminder", game);
    EXPECT_EQ(told.size(), member.told ? 1U : 0U) << member.who;
    if (!told.empty()) {
      EXPECT_EQ(told[0]["title"], "Le lobby t'attend");
      EXPECT_EQ(told[0]["body"], "Le lobby de Quiz Sciences est ouvert.");
    }
  }
}

}  // namespace
}  // namespace quorvel::domains::games

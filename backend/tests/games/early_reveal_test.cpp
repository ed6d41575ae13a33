// The reveal of a question every player has answered, with a clock the test moves: it comes as
// the question closes instead of after the grace for answers in flight; one missing answer keeps
// the grace, unless its player has left the game.
#include "domains/games/game_content.h"
#include "domains/games/game_engine.h"
#include "domains/games/game_timeline.h"
#include "store/map_fields.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::domains::games {
namespace {

using functions::Documents;
using nlohmann::json;

// Plays a live quiz against a real store while moving the engine's clock by hand, to find the
// exact millisecond at which a question goes from "playing" to "revealing". Each test starts a
// quiz, takes its timeline, writes answers straight into the store and then advances the engine at
// chosen times. The engine reads now_ms_ through a callback and reports when it wants to be woken;
// nothing wakes it here, so the state moves on when status_at calls it. Times must be visited in
// increasing order, since each advance is stored.
constexpr std::int64_t kCreatedMs = 1'900'000'000'000;  // 2030, far from the machine's clock

class EarlyReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quorvel::testing::fresh_test_dir("early-reveal");
    store_ = std::move(*store::open_sqlite_store({dir_}));
    engine_ = std::make_unique<GameEngine>(*store_, shipped_content(), nullptr,
                                           [this] { return now_ms_.load(); });
    // Records the requested times without acting on them, so a test can check when the engine
    // would come back; the last entry is the latest request.
    engine_->set_wake_up([this](const std::string&, const std::string&, std::int64_t due_ms) {
      wake_ups_.push_back(due_ms);
    });
    json writes = json::array({functions::set_write("orgs/o1", {{"name", "Acme"}})});
    for (const char* uid : {"a1", "u1", "u2", "u3"}) {
      writes.push_back(functions::set_write(
          std::string("orgs/o1/users/") + uid,
          {{"displayName", std::string("Joueur ") + uid}, {"dovoVodir", 100}}));
    }
    ASSERT_TRUE(documents().commit(writes).ok());
  }
  void TearDown() override {
    // The engine holds a reference to the store, so it must be gone before the store closes.
    engine_.reset();
    store_->close();
    std::filesystem::remove_all(dir_);
  }

  Documents documents() { return Documents(*store_); }

  // A quiz of three questions with u1, u2 and u3 in it, started by hand: in its countdown.
  std::string started_quiz() {
    // The steps follow the game's life: questions are generated before the lobby opens, and
    // players join before the start. The scheduled time is in seconds and an hour ahead; with
    // auto_start off, it is the explicit start that begins the countdown.
    now_ms_ = kCreatedMs;
    auto id = engine_->create({.org_id = "o1",
                               .creator_uid = "a1",
                               .type = GameType::kLiveQuiz,
                               .scheduled_at = (kCreatedMs / 1000) + 3600,
                               .theme = "Sciences",
                               .question_count = 3,
                               .auto_start = false});
    EXPECT_TRUE(id.ok()) << id.status().message();
    EXPECT_TRUE(engine_->generate("o1", *id).ok());
    EXPECT_TRUE(engine_->open_lobby("o1", *id).ok());
    for (const char* uid : {"u1", "u2", "u3"}) EXPECT_TRUE(engine_->join("o1", *id, uid).ok());
    EXPECT_TRUE(engine_->start("o1", *id).ok());
    return *id;
  }

  store::Map game(const std::string& id) {
    auto read = store_->get(game_path("o1", id));
    EXPECT_TRUE(read.ok() && read->exists);
    return *store::data_of(*read);
  }

  Timeline timeline(const std::string& id) { return *timeline_of(game(id)); }

  // Reads the status back from the store after the advance, so it sees what clients would see and
  // not the engine's own view.
  std::string status_at(const std::string& id, std::int64_t ms) {
    now_ms_ = ms;
    EXPECT_TRUE(engine_->advance("o1", id).ok());
    const auto data = game(id);
    return store::text_or_empty(&data, "status");
  }

  // The answer as the server stores it, received `ms` after the question opened.
  void answer(const std::string& id, const std::string& uid, int q, std::int64_t received_ms) {
    // Splits an absolute time in milliseconds, as callers pass it, into the store's timestamp
    // form: 1'900'000'002'345 becomes 1'900'000'002 seconds and 345'000'000 nanoseconds.
    const json submitted = {
        {"$timestamp",
         {{"seconds", received_ms / 1000}, {"nanoseconds", (received_ms % 1000) * 1'000'000}}}};
    // The document is named by question and player, such as "0_u1", so a second answer from the
    // same player would land on the same document. Writing it directly skips the engine, which
    // finds it at its next advance.
    ASSERT_TRUE(documents()
                    .commit(json::array({functions::set_write(
                        game_path("o1", id) + "/responses/" + std::to_string(q) + "_" + uid,
                        {{"uid", uid},
                         {"questionIndex", q},
                         {"answerIndex", 1},
                         {"submittedAt", submitted},
                         {"processed", false}})}))
                    .ok());
  }

  std::filesystem::path dir_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<GameEngine> engine_;
  std::atomic<std::int64_t> now_ms_{kCreatedMs};
  std::vector<std::int64_t> wake_ups_;
};

TEST_F(EarlyReveal, AQuestionEveryoneAnsweredIsRevealedAsItCloses) {
  const auto id = started_quiz();
  const auto clock = timeline(id);
  ASSERT_EQ(status_at(id, clock.start_of(0)), "playing");
  EXPECT_EQ(wake_ups_.back(), clock.end_of(0)) << "woken at the close to look at the answers";
  for (const char* uid : {"u1", "u2", "u3"}) answer(id, uid, 0, clock.start_of(0) + 2000);

  // All three answered after two seconds, yet the question stays open until its full time is over:
  // complete answers save the grace, not the question's own time.
  EXPECT_EQ(status_at(id, clock.end_of(0) - 1), "playing");
  EXPECT_EQ(status_at(id, clock.end_of(0)), "revealing");
  // The grace is over for this question: a late answer is refused like one after the grace.
  EXPECT_EQ(answer_window(game(id), 0, clock.end_of(0) + 10), Window::kClosed);
  // Closing question 0 early leaves the window of question 1 where the timeline put it.
  EXPECT_EQ(answer_window(game(id), 1, clock.start_of(1)), Window::kOpen);
}

TEST_F(EarlyReveal, OneMissingAnswerKeepsTheGraceUnlessItsPlayerLeft) {
  const auto id = started_quiz();
  const auto clock = timeline(id);
  ASSERT_EQ(status_at(id, clock.start_of(0)), "playing");
  answer(id, "u1", 0, clock.start_of(0) + 1000);
  answer(id, "u2", 0, clock.start_of(0) + 3000);

  const auto after_grace = clock.end_of(0) + kAnswerGraceMs + kRevealSettleMs;
  EXPECT_EQ(status_at(id, clock.end_of(0)), "playing");
  // The look at the close found u3's answer missing, so the engine asks to be woken again when the
  // grace and the settling time are over.
  EXPECT_EQ(wake_ups_.back(), after_grace);
  // Confirms that 500 ms after the close is still within the grace, so the reveal at that same
  // moment below is an early one.
  EXPECT_EQ(answer_window(game(id), 0, clock.end_of(0) + 500), Window::kOpen);

  // u3 leaves during the grace: everyone still playing has answered.
  ASSERT_TRUE(documents()
                  .commit(json::array({functions::update_write(game_path("o1", id) + "/players/u3",
                                                               {{"hasLeftGame", true}})}))
                  .ok());
  EXPECT_EQ(status_at(id, clock.end_of(0) + 500), "revealing");
}

// With no answer at all, the question must not pass for one that everybody answered. The two last
// checks pin the reveal to the millisecond.
TEST_F(EarlyReveal, WithoutAnyAnswerTheRevealComesAfterTheGrace) {
  const auto id = started_quiz();
  const auto clock = timeline(id);
  ASSERT_EQ(status_at(id, clock.start_of(0)), "playing");
  const auto after_grace = clock.end_of(0) + kAnswerGraceMs + kRevealSettleMs;
  EXPECT_EQ(status_at(id, clock.end_of(0)), "playing");
  EXPECT_EQ(status_at(id, after_grace - 1), "playing");
  EXPECT_EQ(status_at(id, after_grace), "revealing");
}

}  // namespace
}  // namespace quorvel::domains::games

// The month's two rankings, rewritten on their own thread from the members' score documents: a
// member's new figures reach the ranking they count in and leave the other one as it was, and a
// tie goes to whoever reached it first in that ranking.
#include "domains/rewards/leaderboard_boards.h"

#include "common/sqlite.h"
#include "store/store.h"
#include "store/value_codec.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace quorvel::functions::rewards {
namespace {

using nlohmann::json;
using testing::fresh_test_dir;

constexpr const char* kScores = "orgs/o1/leaderboards/monthly_2025-02/scores/";
constexpr const char* kActivityBoard = "orgs/o1/leaderboards/monthly_2025-02";
constexpr const char* kGamesBoard = "orgs/o1/leaderboards/blindtest_2025-02";

json data_of(const store::Document& document) {
  return json::parse(store::encode_map(*document.data));
}

json score(int activity, std::int64_t last_scored, int wins, int games, std::int64_t last_played) {
  return {{"displayName", "x"},
          {"primaryServiceId", "s1"},
          {"activityScore", activity},
          {"lastScoredMicros", last_scored},
          {"wins", wins},
          {"gamesPlayed", games},
          {"lastPlayedMicros", last_played}};
}

class LeaderboardBoardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Equal games figures: Bea played her last game before Ali, though Ali scored first.
    testing::seed_documents(dir_, {{"orgs/o1", {{"name", "Acme"}}},
                                   {"orgs/o1/services/s1", {{"name", "Tech"}}},
                                   {std::string(kScores) + "ali", score(100, 10, 1, 2, 50)},
                                   {std::string(kScores) + "bea", score(90, 20, 1, 2, 40)}});
    auto opened = store::open_sqlite_store({dir_});
    ASSERT_TRUE(opened.ok());
    store_ = std::move(opened).value();
    scheduler_ = std::make_unique<jobs::Scheduler>(sqlite::open_platform_database(dir_));
    boards_ = std::make_unique<LeaderboardBoards>(*store_, *scheduler_, [] { return 0; });
  }
  void TearDown() override {
    boards_->stop();
    store_->close();
  }

  // The document once `done` holds for it; fails after ten seconds.
  store::Document when(const std::string& path,
                       const std::function<bool(const store::Document&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      auto read = store_->get(path);
      if (read.ok() && done(*read)) return *read;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << path << " never came as expected";
        return read.ok() ? *read : store::Document{};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  store::Document newer_than(const std::string& path, std::int64_t version) {
    return when(path, [&](const store::Document& d) { return d.exists && d.version > version; });
  }
  void set_score(const std::string& uid, const json& data) {
    Documents documents(*store_);
    ASSERT_TRUE(documents.commit(json::array({set_write(kScores + uid, data)})).ok());
    boards_->changed("o1", "2025-02", uid);
  }
  static std::vector<std::string> order(const store::Document& board) {
    std::vector<std::string> uids;
    const auto data = data_of(board);
    for (const auto& entry : data["individual"]) uids.push_back(entry["uid"]);
    return uids;
  }

  std::filesystem::path dir_ = fresh_test_dir("leaderboard-boards");
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<jobs::Scheduler> scheduler_;
  std::unique_ptr<LeaderboardBoards> boards_;
};

TEST_F(LeaderboardBoardsTest, AMemberMovesOnlyTheRankingTheirNewFiguresCountIn) {
  // The first change reads the whole month and writes both rankings.
  boards_->changed("o1", "2025-02", "ali");
  const auto activity = newer_than(kActivityBoard, 0);
  const auto games = newer_than(kGamesBoard, 0);
  EXPECT_EQ(order(activity), (std::vector<std::string>{"ali", "bea"}));
  EXPECT_EQ(order(games), (std::vector<std::string>{"bea", "ali"}));

  // Bea's check-in: more activity, the same games.
  set_score("bea", score(120, 60, 1, 2, 40));
  const auto after_checkin = newer_than(kActivityBoard, activity.version);
  EXPECT_EQ(order(after_checkin), (std::vector<std::string>{"bea", "ali"}));
  EXPECT_EQ(data_of(after_checkin)["teams"][0]["teamScore"], 220);
  EXPECT_EQ(store_->get(kGamesBoard)->version, games.version) << "games ranking rewritten";

  // Ali wins a game: the games ranking moves, the activity one does not (no coins counted yet).
  set_score("ali", score(100, 10, 2, 3, 70));
  const auto after_win = newer_than(kGamesBoard, games.version);
  EXPECT_EQ(order(after_win), (std::vector<std::string>{"ali", "bea"}));
  EXPECT_EQ(data_of(after_win)["individual"][0]["wins"], 2);
  EXPECT_EQ(store_->get(kActivityBoard)->version, after_checkin.version);

  // A new name shows in both rankings the member is in.
  auto renamed_bea = score(120, 60, 1, 2, 40);
  renamed_bea["displayName"] = "Béa";
  set_score("bea", renamed_bea);
  const auto renamed = newer_than(kGamesBoard, after_win.version);
  EXPECT_EQ(data_of(renamed)["individual"][1]["displayName"], "Béa");
  EXPECT_EQ(
      data_of(newer_than(kActivityBoard, after_checkin.version))["individual"][0]["displayName"],
      "Béa");
}

TEST_F(LeaderboardBoardsTest, ScoresOfEarlierVersionsBreakGameTiesByTheirOneTime) {
  // Written before the two times were kept apart: no lastPlayedMicros.
  auto earlier = score(100, 10, 1, 2, 0);
  earlier.erase("lastPlayedMicros");
  set_score("ali", earlier);
  const auto games = when(kGamesBoard, [](const store::Document& d) { return d.exists; });
  EXPECT_EQ(order(games), (std::vector<std::string>{"ali", "bea"}));
}

}  // namespace
}  // namespace quorvel::functions::rewards

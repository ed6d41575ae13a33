// The overall games ranking adds up the months: wins and games summed, names as the latest month
// has them, ties broken like a month, the activity ranking left out.
#include "domains/rewards/games_overall.h"

#include "domains/rewards/leaderboard_boards.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel::functions::rewards {
namespace {

using nlohmann::json;

json player(const char* uid, const char* name, int wins, int games, const char* service) {
  return {{"uid", uid},
          {"displayName", name},
          {"photoURL", nullptr},
          {"wins", wins},
          {"gamesPlayed", games},
          {"primaryServiceId", service},
          {"serviceName", service}};
}

TEST(GamesOverall, AddsUpEveryMonthOfGames) {
  const auto dir = testing::fresh_test_dir("games-overall");
  testing::seed_documents(
      dir,
      {{"orgs/o1", {{"name", "Acme"}}},
       {"orgs/o1/leaderboards/blindtest_2025-01",
        {{"kind", "games"},
         {"individual",
          {player("a", "Ada", 2, 3, "tech"), player("b", "Bob", 1, 1, "sales"),
           player("c", "Cléo", 1, 4, "tech")}}}},
       {"orgs/o1/leaderboards/blindtest_2025-02",
        {{"kind", "games"},
         {"individual", {player("b", "Bob Martin", 2, 2, "sales"), player("d", "Dan", 1, 1, "")}}}},
       // The activity ranking holds no games.
       {"orgs/o1/leaderboards/monthly_2025-02",
        {{"kind", "activity"}, {"individual", {player("z", "Zoé", 9, 9, "tech")}}}}});
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE(write_overall_games(**store, "o1").ok());

  Documents documents(**store);
  const auto board = **documents.get("orgs/o1/leaderboards/blindtest");
  json ranked = json::array();
  for (const auto& entry : board["individual"]) {
    ranked.push_back(
        {entry["rank"], entry["uid"], entry["displayName"], entry["wins"], entry["gamesPlayed"]});
  }
  // Bob: 3 wins in 3 games, named as in February; Ada 2 in 3; Dan and Cléo 1 win, fewer games
  // first.
  EXPECT_EQ(ranked, json::parse(R"([[1,"b","Bob Martin",3,3],[2,"a","Ada",2,3],
                                    [3,"d","Dan",1,1],[4,"c","Cléo",1,4]])"));
  json teams = json::array();
  for (const auto& team : board["teams"]) teams.push_back({team["serviceId"], team["teamScore"]});
  EXPECT_EQ(teams, json::parse(R"([["sales",3],["tech",3]])"));

  // A month rewritten from its scores is marked as games and counted again the same way.
  ASSERT_TRUE(rebuild_month(**store, "o1", "2025-03").ok());
  EXPECT_EQ((**documents.get("orgs/o1/leaderboards/blindtest_2025-03"))["kind"], "games");
  EXPECT_EQ((**documents.get("orgs/o1/leaderboards/blindtest"))["individual"].size(), 4U);
  (*store)->close();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::functions::rewards

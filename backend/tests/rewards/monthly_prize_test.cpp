// The monthly prize from the month's stored ranking: the first three active members paid once,
// whatever the repeats, the races and a run stopped after paying only some of them.
#include "domains/rewards/monthly_prize.h"

#include "domains/rewards/coins.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace quorvel::functions::rewards {
namespace {

using nlohmann::json;
using testing::fresh_test_dir;

using testing::kDay;
// 1 March 2025 00:00 UTC: February 2025 has just ended.
constexpr std::int64_t kMarchFirst = 20148 * kDay;
constexpr std::int64_t kTwoHours = 7200;

// February's figures: c is no longer active, so d takes the third prize; e comes fifth.
void seed_february(const std::filesystem::path& dir) {
  const std::vector<std::tuple<const char*, int, bool>> members = {
      {"a", 300, true}, {"b", 200, true}, {"c", 150, false}, {"d", 100, true}, {"e", 50, true}};
  testing::SeedDocuments documents = {{"orgs/o1", {{"name", "Acme"}}},
                                      {"orgs/o2", {{"name", "Fermée"}, {"isActive", false}}},
                                      {"orgs/o2/users/z", {{"dovoVodir", 0}}},
                                      {"orgs/o2/leaderboards/monthly_2025-02/scores/z",
                                       {{"displayName", "Z"}, {"activityScore", 900}}}};
  for (const auto& [uid, score, active] : members) {
    documents.emplace_back(std::string("orgs/o1/users/") + uid,
                           json{{"displayName", uid}, {"dovoVodir", 0}, {"isActive", active}});
    documents.emplace_back(std::string("orgs/o1/leaderboards/monthly_2025-02/scores/") + uid,
                           json{{"displayName", uid},
                                {"activityScore", score},
                                {"lastScoredMicros", kMarchFirst - kDay}});
  }
  testing::seed_documents(dir, documents);
}

std::map<std::string, std::int64_t> balances(store::Store& store) {
  Documents documents(store);
  std::map<std::string, std::int64_t> found;
  for (const char* uid : {"a", "b", "c", "d", "e"}) {
    const auto profile = documents.get(std::string("orgs/o1/users/") + uid);
    found[uid] = (**profile).value("dovoVodir", std::int64_t{0});
  }
  return found;
}

const std::map<std::string, std::int64_t> kPaid = {
    {"a", 100}, {"b", 50}, {"c", 0}, {"d", 25}, {"e", 0}};

TEST(MonthlyPrize, TheFirstThreeActiveMembersArePaidOnceAfterTheMonthEnds) {
  const auto dir = fresh_test_dir("monthly-prize");
  seed_february(dir);
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  // Not in the month's first hour: late movements may still change the ranking.
  EXPECT_EQ(*pay_monthly_prizes(**store, kMarchFirst + 60), 0);
  EXPECT_EQ(balances(**store).at("a"), 0);

  EXPECT_EQ(*pay_monthly_prizes(**store, kMarchFirst + kTwoHours), 3);
  EXPECT_EQ(balances(**store), kPaid);
  Documents documents(**store);
  const auto entry = documents.get("orgs/o1/users/a/ledger/leaderboard_prize_2025-02");
  ASSERT_TRUE(entry->has_value());
  EXPECT_EQ((**entry)["source"], "leaderboard_prize");
  EXPECT_EQ((**entry)["description"], "Classement mensuel, février 2025 : n°1");
  const auto wallet = documents.get("orgs/o1/wallets/a");
  EXPECT_EQ((**wallet)["pendingCelebration"]["sources"], json::array({"leaderboard"}));
  // The suspended organisation is left alone.
  EXPECT_FALSE(documents.get("orgs/o2/users/z/ledger/leaderboard_prize_2025-02")->has_value());

  // Later runs that month pay nothing more.
  EXPECT_EQ(*pay_monthly_prizes(**store, kMarchFirst + 5 * kDay), 0);
  EXPECT_EQ(balances(**store), kPaid);
  (*store)->close();
  std::filesystem::remove_all(dir);
}

TEST(MonthlyPrize, ARunStoppedHalfWayOrRacingAnotherPaysEachMemberOnce) {
  const auto dir = fresh_test_dir("monthly-prize");
  seed_february(dir);
  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  // A run that stopped after paying the winner, before marking the month.
  ASSERT_TRUE(move_coins(**store, {.org_id = "o1",
                                   .uid = "a",
                                   .type = LedgerType::kEarn,
                                   .amount = 100,
                                   .source = "leaderboard_prize",
                                   .idempotency_key = monthly_prize_key("2025-02")})
                  .ok());
  std::atomic<int> paid = 0;
  std::vector<std::thread> runs;
  runs.reserve(3);
  for (int i = 0; i < 3; ++i) {
    runs.emplace_back([&] {
      auto count = pay_monthly_prizes(**store, kMarchFirst + kTwoHours);
      if (count.ok()) paid += count.value();
    });
  }
  for (auto& run : runs) run.join();
  EXPECT_EQ(paid, 2);
  EXPECT_EQ(balances(**store), kPaid);
  (*store)->close();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::functions::rewards

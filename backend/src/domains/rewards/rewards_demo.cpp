#include "domains/rewards/rewards_demo.h"

#include "domains/rewards/coins.h"
#include "domains/rewards/month.h"
#include "domains/rewards/weekly_reward.h"
#include "store/write_batch.h"

#include <string>

namespace quorvel::domains {

namespace {

using functions::rewards::CoinMovement;
using functions::rewards::LedgerType;
using functions::rewards::move_coins;

constexpr std::int64_t kGameFee = 5;
constexpr std::int64_t kGamePrize = 20;

// A few quizzes and blind tests per player, some won: the games ranking has a month to show.
// Every third member plays, and the demo member always does.
Status play_demo_games(store::Store& store) {
  const auto& people = demo::demo_people();
  for (std::size_t i = 0; i < people.size(); ++i) {
    const std::string uid = people[i].uid;
    if (i % 3 != 0 && uid != "demo-membre") continue;
    const int games = 2 + static_cast<int>(demo::stable_draw(uid, 7) % 4);
    for (int game = 0; game < games; ++game) {
      const bool quiz = game % 2 == 0;
      const std::string kind = quiz ? "quiz" : "blindtest";
      const std::string key = "demo_" + kind + "_" + std::to_string(game);
      const std::string title = quiz ? "Quiz culture générale" : "Blind test années 80";
      auto entry = move_coins(store, CoinMovement{.org_id = demo::kDemoOrgId,
                                                  .uid = uid,
                                                  .type = LedgerType::kSpend,
                                                  .amount = kGameFee,
                                                  .source = kind + "_entry",
                                                  .description = title,
                                                  .idempotency_key = key + "_entry"});
      if (!entry.ok()) return entry.status();
      if (demo::stable_draw(uid, 11 + game) % 3 != 0) continue;
      auto win = move_coins(store, CoinMovement{.org_id = demo::kDemoOrgId,
                                                .uid = uid,
                                                .type = LedgerType::kEarn,
                                                .amount = kGamePrize,
                                                .source = kind + "_win",
                                                .description = title + " : victoire",
                                                .idempotency_key = key + "_win"});
      if (!win.ok()) return win.status();
    }
  }
  return Status::Ok();
}

// The prize of the current month, shown above the activity ranking; added once per month.
Status add_prize_of_the_month(store::Store& store, std::int64_t now) {
  const auto month = functions::rewards::month_of(now);
  auto organisation = store.get(demo::kDemoOrgPath);
  if (!organisation.ok()) return organisation.status();
  if (!organisation->exists) return Status::Ok();
  const auto prizes = organisation->data->find("moodAwardPrizes");
  if (prizes != organisation->data->end() && prizes->second.is_map() &&
      prizes->second.as_map().contains(month.key)) {
    return Status::Ok();
  }
  store::WriteBatch writes;
  writes.update(demo::kDemoOrgPath, {{{"moodAwardPrizes", month.key},
                                      store::Map{{"title", "Un déjeuner d'équipe offert"},
                                                 {"subtitle", "Au restaurant de votre choix"},
                                                 {"photoUrl", ""},
                                                 {"audience", "team"}}}});
  return std::move(writes).commit(store);
}

}  // namespace

// After the commit, since the wallets it credits are created by it; each movement happens once
// whatever the number of runs.
Status add_rewards_demo(demo::DemoSeed& seed) {
  auto& store = seed.store();
  const std::int64_t now = seed.now();
  seed.after_commit([&store] {
    for (const auto& person : demo::demo_people()) {
      functions::rewards::CoinMovement welcome;
      welcome.org_id = demo::kDemoOrgId;
      welcome.uid = person.uid;
      welcome.amount = 100;
      welcome.source = "activation";
      welcome.description = "Bienvenue sur Quorvel";
      welcome.idempotency_key = "activation";
      auto moved = functions::rewards::move_coins(store, welcome);
      if (!moved.ok()) return moved.status();
    }
    return Status::Ok();
  });
  seed.after_commit([&store] { return play_demo_games(store); });
  seed.after_commit([&store, now] { return add_prize_of_the_month(store, now); });
  // Last week's reward, as the job would pay it at start-up: balances are whole from the first
  // page.
  seed.after_commit([&store, now]() -> Status {
    auto paid = functions::rewards::pay_weekly_rewards(store, now);
    return paid.ok() ? Status::Ok() : paid.status();
  });
  return Status::Ok();
}

}  // namespace quorvel::domains

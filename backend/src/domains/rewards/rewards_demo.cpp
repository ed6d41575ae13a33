#include "domains/rewards/rewards_demo.h"

#include "domains/rewards/coins.h"

namespace quorvel::domains {

// After the commit, since the wallets it credits are created by it; each movement happens once
// whatever the number of runs.
Status add_rewards_demo(demo::DemoSeed& seed) {
  auto& store = seed.store();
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
  return Status::Ok();
}

}  // namespace quorvel::domains

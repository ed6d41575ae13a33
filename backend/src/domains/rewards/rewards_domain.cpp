// Wallets, ledgers and leaderboards: the owner reads their wallet and ledger, every member reads
// the leaderboards; only the server moves coins (rewards/coins.h) and writes the leaderboards.
#include "domains/rewards/rewards_domain.h"
#include "domains/rewards/rewards_demo.h"

#include "common/clock.h"
#include "domains/rewards/coin_callables.h"
#include "domains/rewards/leaderboard_boards.h"
#include "domains/rewards/leaderboard_scores.h"
#include "domains/rewards/month.h"
#include "domains/rewards/monthly_prize.h"
#include "domains/rewards/weekly_reward.h"
#include "rules/field_checks.h"
#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/triggers.h"
#include "store/write_batch.h"

#include <functional>
#include <memory>
#include <set>

namespace quorvel::domains {

namespace {

// The owner only clears the celebration once it has been shown.
Status celebration_cleared(const rules::WriteContext& c) {
  const auto* celebration = rules::field(c.change.after, {"pendingCelebration"});
  if (celebration != nullptr && !celebration->is_null()) {
    return rules::deny("Seule l'annonce peut être effacée.");
  }
  return rules::allow();
}

// A new ledger entry changes its member's figures for the month it was written in.
void register_leaderboard_trigger(DomainServices& services,
                                  std::shared_ptr<functions::rewards::LeaderboardBoards> boards) {
  auto& store = services.store;
  services.triggers.on(
      "rewards.leaderboard-score", "orgs/{orgId}/users/{uid}/ledger/{entryId}", store::kOnCreate,
      [&store, boards = std::move(boards)](const store::OutboxEvent& event) -> Status {
        const auto data = store::event_data(event.after);
        const auto created =
            data.ok() && data->has_value() ? store::seconds_of(&**data, "createdAt") : std::nullopt;
        if (!created) return Status::Ok();  // not an entry the primitive wrote: counts nowhere
        const auto& org_id = event.params.at("orgId");
        const auto& uid = event.params.at("uid");
        const auto month = functions::rewards::month_of(*created);
        if (auto refreshed = functions::rewards::refresh_member_score(store, org_id, uid, month);
            !refreshed.ok()) {
          return refreshed;
        }
        boards->changed(org_id, month.key, uid);
        return Status::Ok();
      });
}

// A new name, photo or service reaches the current month's ranking without waiting for the
// member's next coins (past months keep the name their places were won under).
void register_leaderboard_profile_trigger(
    DomainServices& services, std::shared_ptr<functions::rewards::LeaderboardBoards> boards,
    std::function<std::int64_t()> clock) {
  auto& store = services.store;
  services.triggers.on(
      "rewards.leaderboard-profile", "orgs/{orgId}/users/{uid}", store::kOnUpdate,
      [&store, boards = std::move(boards),
       clock = std::move(clock)](const store::OutboxEvent& event) -> Status {
        const auto& org_id = event.params.at("orgId");
        const auto& uid = event.params.at("uid");
        const auto month = functions::rewards::month_of(clock());
        ASSIGN_OR_RETURN(
            const auto score,
            store.get(functions::rewards::scores_collection(org_id, month.key) + "/" + uid));
        if (!score.exists) return Status::Ok();  // not ranked this month
        RETURN_IF_ERROR(functions::rewards::refresh_member_score(store, org_id, uid, month));
        boards->changed(org_id, month.key, uid);
        return Status::Ok();
      },
      {"displayName", "photoURL", "primaryServiceId"});
}

// A leaving member's figures leave every month's ranking they were in: their score documents go
// and those months are rewritten without them (the months are found from their ledger, which is
// erased after this runs).
DepartureHook leave_leaderboards(store::Store& store,
                                 std::shared_ptr<functions::rewards::LeaderboardBoards> boards) {
  return [&store, boards = std::move(boards)](const std::string& org_id,
                                              const std::string& uid) -> Status {
    ASSIGN_OR_RETURN(const auto entries,
                     store::documents_in(store, "orgs/" + org_id + "/users/" + uid + "/ledger"));
    std::set<std::string> months;
    for (const auto& entry : entries) {
      if (auto created = store::seconds_of(store::data_of(entry), "createdAt")) {
        months.insert(functions::rewards::month_of(*created).key);
      }
    }
    store::WriteBatch writes;
    for (const auto& month : months) {
      writes.remove(functions::rewards::scores_collection(org_id, month) + "/" + uid);
    }
    RETURN_IF_ERROR(std::move(writes).commit(store));
    for (const auto& month : months) {
      RETURN_IF_ERROR(functions::rewards::rebuild_month(store, org_id, month));
      boards->changed(org_id, month, uid);  // the in-memory figures forget them too
    }
    return Status::Ok();
  };
}

}  // namespace

void register_rewards(DomainRegistry& registry) {
  registry.add_rules(
      {.pattern = "orgs/{orgId}/wallets/{uid}",
       .read = rules::owner(),
       .update = rules::all_of(
           {rules::owner(), rules::only_fields({"pendingCelebration"}), celebration_cleared})});
  registry.add_rules({.pattern = "orgs/{orgId}/users/{uid}/ledger/{entryId}",
                      .read = rules::owner(),
                      .list = rules::owner()});
  // Scores under a leaderboard and reward runs are the server's alone: no rule, no access.
  registry.add_rules({.pattern = "orgs/{orgId}/leaderboards/{boardId}",
                      .read = rules::any_member,
                      .list = rules::any_member});
  registry.add_indexed_field("type");

  registry.add_demo_content(add_rewards_demo);
  // A member's coins go with their account (gifts: domains/gifts).
  auto& owned = registry.member_data();
  owned.add_member_collection("ledger");
  owned.add_member_collection("coinEvents");
  owned.add_document_named_by_uid("wallets");

  auto* services = registry.services();
  if (services == nullptr) return;
  const auto clock = [] { return epoch_seconds(); };
  auto boards = std::make_shared<functions::rewards::LeaderboardBoards>(services->store,
                                                                        services->scheduler, clock);
  registry.on_stop([boards] { boards->stop(); });  // which also keeps them
  register_leaderboard_trigger(*services, boards);
  register_leaderboard_profile_trigger(*services, boards, clock);
  owned.add_departure_hook(leave_leaderboards(services->store, boards));
  functions::rewards::register_weekly_reward(services->scheduler, services->store, clock);
  functions::rewards::register_monthly_prize(services->scheduler, services->store, clock);
  functions::rewards::register_coin_callables(services->callables, services->store, clock);
}

}  // namespace quorvel::domains

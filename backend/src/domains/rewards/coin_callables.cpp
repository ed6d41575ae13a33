/*
 * Lets clients adjust a member's coins and rebuild the current month's leaderboard. Both callables
 * first match the payload's organisation with the caller's. An adjustment then requires a stored
 * admin role, checks the payload and passes through move_coins, while a rebuild needs membership
 * only.
 */
#include "domains/rewards/coin_callables.h"

#include "common/plain_id.h"
#include "domains/rewards/coins.h"
#include "domains/rewards/leaderboard_boards.h"
#include "domains/rewards/month.h"
#include "store/map_fields.h"

namespace quorvel::functions::rewards {

namespace {

// Bounds the client's part of the idempotency key; with the "admin_" prefix the key reaches at
// most 70 bytes.
constexpr std::size_t kMaxRequestIdBytes = 64;
constexpr std::size_t kMaxDescriptionCodePoints = 200;

Status refused() { return {Code::kPermissionDenied, "Action réservée aux administrateurs."}; }

// The payload's organisation, which must be the caller's.
Result<std::string> caller_org(const CallContext& context, const nlohmann::json& data) {
  ASSIGN_OR_RETURN(auto org_id, required_string(data, "orgId", 128));
  // Past this test context.caller is known to be set, which adjust_coins relies on when it reads
  // the uid.
  if (!context.caller || context.caller->org_id != org_id) {
    return Status{Code::kPermissionDenied, "Organisation d'un autre membre."};
  }
  return org_id;
}

// Reads the role from the stored profile at each call, so a demotion counts from the next call on.
// A missing profile, an inactive one and another role all get the same refusal.
Status require_admin(store::Store& store, const std::string& org_id, const std::string& uid) {
  ASSIGN_OR_RETURN(const auto profile, store.get("orgs/" + org_id + "/users/" + uid));
  const store::Map* data = store::data_of(profile);
  if (data == nullptr) return refused();
  if (store::is_false(data, "isActive") || store::text_of(data, "role") != "admin")
    return refused();
  return Status::Ok();
}

Result<std::int64_t> adjustment_amount(const nlohmann::json& data) {
  const auto it = data.find("amount");
  // The type test must come first, as get would throw on a string. A JSON 10.0 is refused as well,
  // being a floating-point number.
  if (it == data.end() || !it->is_number_integer() || it->get<std::int64_t>() == 0 ||
      it->get<std::int64_t>() > kMaxAdjustment || it->get<std::int64_t>() < -kMaxAdjustment) {
    return Status{Code::kInvalidArgument,
                  "Le montant est un entier non nul d'au plus 1 000 000 ɱ.",
                  {{"field", "amount"}}};
  }
  return it->get<std::int64_t>();
}

Result<nlohmann::json> adjust_coins(store::Store& store, const CallContext& context,
                                    const nlohmann::json& data) {
  ASSIGN_OR_RETURN(auto org_id, caller_org(context, data));
  if (auto admin = require_admin(store, org_id, context.caller->uid); !admin.ok()) return admin;
  ASSIGN_OR_RETURN(auto uid, required_string(data, "uid", 128));
  ASSIGN_OR_RETURN(auto request_id, required_string(data, "requestId", kMaxRequestIdBytes));
  if (!is_plain_id(uid, 128) || !is_plain_id(request_id, kMaxRequestIdBytes)) {
    return Status{Code::kInvalidArgument, "Identifiant invalide (lettres, chiffres, - et _)."};
  }
  ASSIGN_OR_RETURN(const std::int64_t amount, adjustment_amount(data));
  ASSIGN_OR_RETURN(auto description,
                   optional_string(data, "description", kMaxDescriptionCodePoints));
  const bool credit = amount > 0;
  // The sign becomes the ledger type and the amount is passed positive: -250 is a kSpend of 250
  // without celebration, 250 a kEarn with a "bonus" one. The key is built from requestId, so a
  // client repeating a request must send the same id for it to be recognised as the same
  // adjustment.
  auto receipt = move_coins(
      store, {.org_id = org_id,
              .uid = uid,
              .type = credit ? LedgerType::kEarn : LedgerType::kSpend,
              .amount = credit ? amount : -amount,
              .source = "admin_adjustment",
              .description = description.value_or(credit ? "Crédit de l'administration"
                                                         : "Débit de l'administration"),
              .idempotency_key = "admin_" + request_id,
              .celebration = credit ? std::optional<Celebration>(Celebration{"bonus", std::nullopt})
                                    : std::nullopt});
  if (!receipt.ok()) return receipt.status();
  // `applied` is passed on beside the balance so that the client can tell whether this call moved
  // the coins.
  return nlohmann::json{{"balance", receipt->balance}, {"applied", receipt->applied}};
}

}  // namespace

// The handlers hold the store by reference, so it must outlive the callables.
void register_coin_callables(CallableRegistry& callables, store::Store& store,
                             std::function<std::int64_t()> clock) {
  callables.add("adjustCoins", Access::kSignedIn,
                [&store](const CallContext& context, const nlohmann::json& data) {
                  return adjust_coins(store, context, data);
                });
  callables.add(
      "refreshMonthlyLeaderboard", Access::kSignedIn,
      [&store, clock = std::move(clock)](const CallContext& context,
                                         const nlohmann::json& data) -> Result<nlohmann::json> {
        ASSIGN_OR_RETURN(auto org_id, caller_org(context, data));
        // The month comes from the server's clock, not the payload, so a client cannot have
        // another month rebuilt.
        const auto month = month_of(clock());
        if (auto rebuilt = rebuild_month(store, org_id, month.key); !rebuilt.ok()) return rebuilt;
        return nlohmann::json{{"month", month.key}};
      });
}

}  // namespace quorvel::functions::rewards

// Callables of the rewards domain:
// - adjustCoins {orgId, uid, amount, requestId, description?}: an administrator credits
//   (amount > 0) or debits (amount < 0) a member of their organisation; source
//   `admin_adjustment`, type earn or spend. Retrying with the same requestId moves nothing more.
//   Answers {balance, applied}. Errors: permission-denied (not an active administrator of the
//   organisation), invalid-argument, not-found (no such member), failed-precondition (balance too
//   low).
// - refreshMonthlyLeaderboard {orgId}: any member asks for the current month to be rewritten.
#pragma once

#include "functions/callables.h"
#include "store/store.h"

#include <cstdint>
#include <functional>

namespace quorvel::functions::rewards {

inline constexpr std::int64_t kMaxAdjustment = 1'000'000;

void register_coin_callables(CallableRegistry& callables, store::Store& store,
                             std::function<std::int64_t()> clock);

}  // namespace quorvel::functions::rewards

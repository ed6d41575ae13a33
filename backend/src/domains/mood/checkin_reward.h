// The check-in reward: a new check-in earns its member coins, exactly once per check-in.
#pragma once

#include "store/store.h"
#include "store/triggers.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::functions::mood {

inline constexpr std::int64_t kWorkingReward = 80;
inline constexpr std::int64_t kAwayReward = 20;  // "on_leave" or "sick"

// The reward of a check-in status; nothing for a status that earns nothing.
std::optional<std::int64_t> checkin_reward(std::string_view status);

// The ledger entry id of a check-in's reward: one per check-in, whatever the number of events.
std::string checkin_reward_key(std::string_view checkin_id);

// What crediting a check-in needs to know of it.
struct CheckinCredit {
  std::string org_id;
  std::string checkin_id;
  std::string uid;
  std::string week_key;
  std::string status;
  bool announce = false;  // whether the member sees the credit announced
};

// Credits one check-in, once per check-in whatever the number of runs.
Status credit_checkin_of(store::Store& store, const CheckinCredit& checkin);

// Credits the check-in created by `event` (its path and data after). Safe to run more than once
// for one check-in. A check-in whose id does not match its `userId` and `weekKey` earns nothing.
Status credit_checkin(store::Store& store, const store::OutboxEvent& event);

// Registers credit_checkin on creation of orgs/{orgId}/checkins/{checkinId}. `delay` holds the
// trigger back before it credits (tests use it to stop the server in between).
void register_checkin_reward(store::Store& store, store::TriggerRegistry& triggers,
                             std::chrono::milliseconds delay = std::chrono::milliseconds(0));

}  // namespace quorvel::functions::mood

// The weekly reward: from each Monday (UTC) on, members who checked in the previous ISO week earn
// the organisation's `dovovodiRettings.weeklyReward` coins (nothing when it is 0 or absent).
// Each member is paid once per week, under the ledger key weekly_reward_{weekKey}, however many
// times the job runs or stops half-way; an organisation whose week is fully paid is marked in
// orgs/{orgId}/rewardRuns/weekly_{weekKey} and skipped by later runs.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel::functions::rewards {

// How often the job looks for a week to pay.
inline constexpr std::int64_t kWeeklyRewardIntervalSeconds = 3600;

// The ledger key of a week's reward.
std::string weekly_reward_key(std::string_view week_key);

// Pays the week before the one holding `now` (seconds since the epoch) in every active
// organisation. Returns how many members were paid by this run.
Result<int> pay_weekly_rewards(store::Store& store, std::int64_t now);

// Registers the job "rewards.weekly-reward" on the durable scheduler; `clock` gives `now`.
void register_weekly_reward(jobs::Scheduler& scheduler, store::Store& store,
                            std::function<std::int64_t()> clock);

}  // namespace quorvel::functions::rewards

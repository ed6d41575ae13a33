// The prize of the month's activity ranking ("Vodu Ruzur"): once a month is over, its first three
// active members earn kMonthlyPrizes, under the ledger key leaderboard_prize_{YYYY-MM} (so each
// member is paid once per month however many times the job runs or stops half-way), announced by
// the celebration "leaderboard". The ranking is rebuilt from the month's score documents first,
// an hour after the month ends so that its last movements are counted. An organisation whose month
// is paid is marked in orgs/{orgId}/rewardRuns/monthly_{YYYY-MM} and skipped by later runs.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel::functions::rewards {

inline constexpr std::array<std::int64_t, 3> kMonthlyPrizes = {100, 50, 25};
// Time left after a month's end for its last coin movements to reach the ranking.
inline constexpr std::int64_t kMonthlyPrizeDelaySeconds = 3600;

std::string monthly_prize_key(std::string_view month_key);

// Pays the month before the one holding `now` in every active organisation (nothing during the
// first hour of a month). Returns how many members were paid by this run.
Result<int> pay_monthly_prizes(store::Store& store, std::int64_t now);

// Registers the job "rewards.monthly-prize" (hourly, and at start-up) on the durable scheduler.
void register_monthly_prize(jobs::Scheduler& scheduler, store::Store& store,
                            std::function<std::int64_t()> clock);

}  // namespace quorvel::functions::rewards

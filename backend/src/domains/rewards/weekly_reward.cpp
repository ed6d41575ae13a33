/*
 * Pays a fixed coin reward to members who checked in during the previous ISO week. Each run of the
 * job asks the clock for the time, works out the week and goes through the organisations; an
 * active one with a positive amount is handed to pay_organisation, which collects the check-ins,
 * moves the coins and sends the notices. The week's key ties these steps together: it selects the
 * check-ins and forms the marker path, the ledger key and the notice key. The marker has to be
 * written last, because a run that finds it does nothing more for that organisation.
 */
#include "domains/rewards/weekly_reward.h"

#include "common/clock.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "rules/iso_week.h"
#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

#include <set>

namespace quorvel::functions::rewards {

namespace {

std::int64_t weekly_amount(const store::Map* organisation) {
  const auto* settings = store::field_of(organisation, "dovovodiRettings");
  if (settings == nullptr || !settings->is_map()) return 0;
  const auto* amount = store::field_of(&settings->as_map(), "weeklyReward");
  if (amount == nullptr || !amount->is_number()) return 0;
  // The cast drops the fraction: 12.9 pays 12, and 0.5 becomes 0, which the caller treats as no
  // reward.
  const auto value = static_cast<std::int64_t>(amount->as_double());
  return value > 0 ? value : 0;
}

std::string week_label(const rules::IsoWeek& week) {
  return "Semaine " + std::to_string(week.week) + ", " + std::to_string(week.year);
}

Result<int> pay_organisation(store::Store& store, const std::string& org_id,
                             const rules::IsoWeek& week, std::int64_t amount) {
  const std::string org_path = "orgs/" + org_id;
  const std::string marker = org_path + "/rewardRuns/weekly_" + week.key();
  ASSIGN_OR_RETURN(const auto done, store.get(marker));
  if (done.exists) return 0;

  ASSIGN_OR_RETURN(const auto checkins,
                   store::documents_in(store, org_path + "/checkins",
                                       {store::field_equals("weekKey", week.key())}));
  // A set, so a member with several check-ins in the week is handled once.
  std::set<std::string> uids;
  for (const auto& checkin : checkins) {
    if (auto uid = store::text_of(store::data_of(checkin), "userId")) uids.insert(*uid);
  }
  int paid = 0;
  const std::string users = org_path + "/users/";
  for (const auto& uid : uids) {
    ASSIGN_OR_RETURN(const auto profile, store.get(users + uid));
    // A member skipped here is not picked up later: once the marker is written, the job does not
    // look at this week again.
    if (!profile.exists || !store::is_active(store::data_of(profile))) continue;
    auto receipt = move_coins(
        store,
        {.org_id = org_id,
         .uid = uid,
         .type = LedgerType::kEarn,
         .amount = amount,
         .source = "weekly_reward",
         .description = "Récompense hebdomadaire, " + week_label(week),
         .idempotency_key = weekly_reward_key(week.key()),
         .celebration = Celebration{.source = "bonus", .details = "Récompense hebdomadaire"}});
    // Leaving on an error keeps the marker unwritten, so the next run goes through the same
    // members again; the ledger key keeps those already paid from earning twice.
    if (!receipt.ok()) return receipt.status();
    paid += receipt->applied ? 1 : 0;
    // Also when a stopped run paid without telling: the notice is sent once per key.
    auto told =
        domains::notifications::notify(store, {.org_id = org_id,
                                               .uid = uid,
                                               .type = "weekly_reward",
                                               .key = week.key(),
                                               .data = {{"weekKey", week.key()}},
                                               .values = {{"amount", std::to_string(amount)}}});
    if (!told.ok()) return told.status();
  }
  store::WriteBatch mark;
  mark.set(marker, {{"paidAt", store::server_timestamp()}, {"amount", amount}});
  RETURN_IF_ERROR(std::move(mark).commit(store));
  return paid;
}

}  // namespace

std::string weekly_reward_key(std::string_view week_key) {
  return "weekly_reward_" + std::string(week_key);
}

Result<int> pay_weekly_rewards(store::Store& store, std::int64_t now) {
  // Seven days back is the same weekday of the week before. At now = 1000000000 the day number is
  // 11574, the Sunday of week 36 of 2001; 11567 is the Sunday of week 35.
  const auto previous = rules::iso_week_of_day(now / kSecondsPerDay - 7);
  ASSIGN_OR_RETURN(const auto organisations, store::documents_in(store, "orgs"));
  int paid = 0;
  for (const auto& organisation : organisations) {
    const store::Map* data = store::data_of(organisation);
    const std::int64_t amount = weekly_amount(data);
    if (!store::is_active(data) || amount == 0) continue;
    auto count = pay_organisation(store, std::string(organisation.id()), previous, amount);
    if (!count.ok()) {
      // One organisation's failure does not hold back the others; the next run goes on.
      spdlog::error("weekly reward for {}: {}", organisation.path, count.status().message());
      continue;
    }
    paid += count.value();
  }
  return paid;
}

void register_weekly_reward(jobs::Scheduler& scheduler, store::Store& store,
                            std::function<std::int64_t()> clock) {
  // The job keeps a reference to the store, which must outlive it, and reads the clock at each
  // run, not at registration.
  scheduler.every("rewards.weekly-reward", kWeeklyRewardIntervalSeconds,
                  [&store, clock = std::move(clock)](const nlohmann::json&) -> Status {
                    auto paid = pay_weekly_rewards(store, clock());
                    // Only a failure to list the organisations arrives here; a failure inside one
                    // is logged by pay_weekly_rewards and leaves the job's status Ok.
                    if (!paid.ok()) return paid.status();
                    if (paid.value() > 0) spdlog::info("weekly rewards paid: {}", paid.value());
                    return Status::Ok();
                  });
}

}  // namespace quorvel::functions::rewards

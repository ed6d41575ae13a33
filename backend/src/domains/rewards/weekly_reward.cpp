#include "domains/rewards/weekly_reward.h"

#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "functions/documents.h"
#include "rules/iso_week.h"

#include <spdlog/spdlog.h>

#include <set>

namespace quorvel::functions::rewards {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool is_active(const nlohmann::json& data) {
  const auto it = data.find("isActive");
  return it == data.end() || !it->is_boolean() || it->get<bool>();
}

std::int64_t weekly_amount(const nlohmann::json& organisation) {
  const auto settings = organisation.find("dovovodiRettings");
  if (settings == organisation.end() || !settings->is_object()) return 0;
  const auto amount = settings->find("weeklyReward");
  if (amount == settings->end() || !amount->is_number()) return 0;
  const auto value = static_cast<std::int64_t>(amount->get<double>());
  return value > 0 ? value : 0;
}

std::string week_label(const rules::IsoWeek& week) {
  return "Semaine " + std::to_string(week.week) + ", " + std::to_string(week.year);
}

Result<int> pay_organisation(Documents& documents, const StoredDocument& organisation,
                             const rules::IsoWeek& week, std::int64_t amount) {
  const std::string org_path = organisation.path;
  const std::string marker = org_path + "/rewardRuns/weekly_" + week.key();
  auto done = documents.get(marker);
  if (!done.ok()) return done.status();
  if (done.value()) return 0;

  auto checkins =
      documents.query({{"collection", org_path + "/checkins"},
                       {"where", {{{"field", {"weekKey"}}, {"op", "=="}, {"value", week.key()}}}}});
  if (!checkins.ok()) return checkins.status();
  std::set<std::string> uids;
  for (const auto& checkin : checkins.value()) {
    const auto it = checkin.data.find("userId");
    if (it != checkin.data.end() && it->is_string()) uids.insert(it->get<std::string>());
  }
  int paid = 0;
  const std::string users = org_path + "/users/";
  for (const auto& uid : uids) {
    auto profile = documents.get(users + uid);
    if (!profile.ok()) return profile.status();
    if (!profile.value() || !is_active(*profile.value())) continue;
    auto receipt = move_coins(
        documents.store(),
        {.org_id = organisation.id,
         .uid = uid,
         .type = LedgerType::kEarn,
         .amount = amount,
         .source = "weekly_reward",
         .description = "Récompense hebdomadaire, " + week_label(week),
         .idempotency_key = weekly_reward_key(week.key()),
         .celebration = Celebration{.source = "bonus", .details = "Récompense hebdomadaire"}});
    if (!receipt.ok()) return receipt.status();
    paid += receipt->applied ? 1 : 0;
    // Also when a stopped run paid without telling: the notice is sent once per key.
    auto told = domains::notifications::notify(documents.store(),
                                               {.org_id = organisation.id,
                                                .uid = uid,
                                                .type = "weekly_reward",
                                                .key = week.key(),
                                                .data = {{"weekKey", week.key()}},
                                                .values = {{"amount", std::to_string(amount)}}});
    if (!told.ok()) return told.status();
  }
  auto marked = documents.commit(nlohmann::json::array(
      {set_write(marker, {{"paidAt", server_timestamp()}, {"amount", amount}})}));
  if (!marked.ok()) return marked;
  return paid;
}

}  // namespace

std::string weekly_reward_key(std::string_view week_key) {
  return "weekly_reward_" + std::string(week_key);
}

Result<int> pay_weekly_rewards(store::Store& store, std::int64_t now) {
  const auto previous = rules::iso_week_of_day(now / kSecondsPerDay - 7);
  Documents documents(store);
  auto organisations = documents.list("orgs");
  if (!organisations.ok()) return organisations.status();
  int paid = 0;
  for (const auto& organisation : organisations.value()) {
    const std::int64_t amount = weekly_amount(organisation.data);
    if (!is_active(organisation.data) || amount == 0) continue;
    auto count = pay_organisation(documents, organisation, previous, amount);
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
  scheduler.every("rewards.weekly-reward", kWeeklyRewardIntervalSeconds,
                  [&store, clock = std::move(clock)](const nlohmann::json&) -> Status {
                    auto paid = pay_weekly_rewards(store, clock());
                    if (!paid.ok()) return paid.status();
                    if (paid.value() > 0) spdlog::info("weekly rewards paid: {}", paid.value());
                    return Status::Ok();
                  });
}

}  // namespace quorvel::functions::rewards

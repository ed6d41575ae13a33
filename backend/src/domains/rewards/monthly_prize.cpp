/*
 * Pays the previous month's first places in each active organisation from an hourly job.
 * pay_monthly_prizes picks the month and goes through the organisations; pay_organisation rebuilds
 * the board, credits coins in board order and writes a marker last. A run that stops before the
 * marker is taken up again by a later one, where the idempotency key keeps members already paid
 * from being credited twice.
 */
#include "domains/rewards/monthly_prize.h"

#include "domains/rewards/coins.h"
#include "domains/rewards/leaderboard_boards.h"
#include "domains/rewards/month.h"
#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

#include <array>
#include <string>

namespace quorvel::functions::rewards {

namespace {

constexpr std::int64_t kIntervalSeconds = 3600;

// "janvier 2025" for "2025-01".
std::string month_label(const std::string& key) {
  static constexpr std::array<const char*, 12> kNames = {
      "janvier", "février", "mars",      "avril",   "mai",      "juin",
      "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  // "2025-01" gives 1, hence index 0, "janvier". The key must have the form MonthSpan gives it,
  // since stoi throws on text that is not a number.
  const int month = std::stoi(key.substr(5, 2));
  return std::string(kNames.at(static_cast<std::size_t>(month - 1))) + " " + key.substr(0, 4);
}

Result<int> pay_organisation(store::Store& store, const std::string& org_id,
                             const MonthSpan& month) {
  const std::string org_path = "orgs/" + org_id;
  const std::string marker = org_path + "/rewardRuns/monthly_" + month.key;
  ASSIGN_OR_RETURN(const auto done, store.get(marker));
  if (done.exists) return 0;

  // The boards' own thread may still be behind the score documents, so the board is rewritten here
  // before it is read.
  RETURN_IF_ERROR(rebuild_month(store, org_id, month.key));
  ASSIGN_OR_RETURN(const auto board, store.get(org_path + "/leaderboards/monthly_" + month.key));
  const auto* individual = store::field_of(store::data_of(board), "individual");
  int paid = 0;
  std::size_t place = 0;
  if (individual != nullptr && individual->is_array()) {
    for (const auto& entry : individual->as_array()) {
      if (place == kMonthlyPrizes.size()) break;
      if (!entry.is_map()) continue;
      const auto uid = store::text_of(&entry.as_map(), "uid");
      if (!uid) continue;
      ASSIGN_OR_RETURN(const auto profile, store.get(org_path + "/users/" + *uid));
      // A skipped member uses up no place: if the board's first is inactive, its second receives
      // 100 as n°1.
      if (!profile.exists || !store::is_active(store::data_of(profile))) continue;
      const auto position = std::to_string(place + 1);
      auto receipt = move_coins(
          store,
          {.org_id = org_id,
           .uid = *uid,
           .type = LedgerType::kEarn,
           .amount = kMonthlyPrizes.at(place),
           .source = "leaderboard_prize",
           .description = "Classement mensuel, " + month_label(month.key) + " : n°" + position,
           .idempotency_key = monthly_prize_key(month.key),
           .celebration = Celebration{.source = "leaderboard",
                                      .details = "N°" + position + " du Vodu Ruzur"}});
      if (!receipt.ok()) return receipt.status();
      paid += receipt->applied ? 1 : 0;
      // The place advances even when an earlier, interrupted run had already paid this member, so
      // the one after the first still gets 50 and not 100.
      ++place;
    }
  }
  store::WriteBatch mark;
  // Written once the credits have gone through, as a failed one returns above; marking sooner
  // would make later runs skip members still unpaid. A month with nobody to pay is marked too.
  mark.set(marker, {{"paidAt", store::server_timestamp()}, {"members", paid}});
  RETURN_IF_ERROR(std::move(mark).commit(store));
  return paid;
}

}  // namespace

std::string monthly_prize_key(std::string_view month_key) {
  return "leaderboard_prize_" + std::string(month_key);
}

Result<int> pay_monthly_prizes(store::Store& store, std::int64_t now) {
  const auto current = month_of(now);
  if (now < current.start + kMonthlyPrizeDelaySeconds) return 0;
  // The second before a month's start lies in the month before, across a year's end too: from
  // 2025-01 this gives 2024-12.
  const auto previous = month_of(current.start - 1);
  ASSIGN_OR_RETURN(const auto organisations, store::documents_in(store, "orgs"));
  int paid = 0;
  for (const auto& organisation : organisations) {
    if (!store::is_active(store::data_of(organisation))) continue;
    auto count = pay_organisation(store, std::string(organisation.id()), previous);
    if (!count.ok()) {
      // One organisation's failure does not hold back the others; the next run goes on.
      spdlog::error("monthly prize for {}: {}", organisation.path, count.status().message());
      continue;
    }
    paid += count.value();
  }
  return paid;
}

void register_monthly_prize(jobs::Scheduler& scheduler, store::Store& store,
                            std::function<std::int64_t()> clock) {
  scheduler.every("rewards.monthly-prize", kIntervalSeconds,
                  [&store, clock = std::move(clock)](const nlohmann::json&) -> Status {
                    auto paid = pay_monthly_prizes(store, clock());
                    // An error here comes from listing the organisations; a failure within one of
                    // them is logged and leaves the job's status Ok.
                    if (!paid.ok()) return paid.status();
                    if (paid.value() > 0) spdlog::info("monthly prizes paid: {}", paid.value());
                    return Status::Ok();
                  });
}

}  // namespace quorvel::functions::rewards

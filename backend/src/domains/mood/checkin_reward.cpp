/*
 * Pays coins for a new check-in. The registered trigger hands the creation event to
 * credit_checkin, which takes the fields out of the document and passes them to credit_checkin_of;
 * that function checks the id, picks the amount and asks for one coin movement. The movement's key
 * is derived from the check-in id, so an event handled twice names the same ledger entry.
 */
#include "domains/mood/checkin_reward.h"

#include "common/clock.h"
#include "domains/rewards/coins.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"
#include "store/path.h"

#include <spdlog/spdlog.h>

#include <thread>

namespace quorvel::functions::mood {

namespace {

// "Semaine 7, 2025", as the member sees the week elsewhere.
std::string week_label(std::string_view week_key) {
  // A key that does not parse is shown as it is, so a description can always be built.
  const auto week = rules::parse_week_key(week_key);
  if (!week) return std::string(week_key);
  return "Semaine " + std::to_string(week->week) + ", " + std::to_string(week->year);
}

// For "on_leave" in week 7 of 2025 the text is "Check-in Semaine 7, 2025 (congé)"; "working" adds
// no suffix.
std::string description(std::string_view status, std::string_view week_key) {
  std::string text = "Check-in " + week_label(week_key);
  if (status == "on_leave") text += " (congé)";
  if (status == "sick") text += " (arrêt)";
  return text;
}

// A check-in is announced when it was submitted within the last day (a reward held up by a
// restart still is): history written afterwards (an import, the demo's past weeks, with their own
// submission times) is credited silently, instead of piling up into one announcement.
bool announced(const store::Map& checkin, std::int64_t now) {
  constexpr std::int64_t kAnnouncedFor = 86400;
  // Without a `submittedAt` the credit stays silent. The limit is strict: an age of 86399 seconds
  // is announced, 86400 is not.
  const auto submitted = store::seconds_of(&checkin, "submittedAt");
  return submitted && now - *submitted < kAnnouncedFor;
}

}  // namespace

std::optional<std::int64_t> checkin_reward(std::string_view status) {
  // The match is exact, and an empty or unknown status gives no amount, which credit_checkin_of
  // takes as "no reward".
  if (status == "working") return kWorkingReward;
  if (status == "on_leave" || status == "sick") return kAwayReward;
  return std::nullopt;
}

std::string checkin_reward_key(std::string_view checkin_id) {
  return "checkin_" + std::string(checkin_id);
}

Status credit_checkin_of(store::Store& store, const CheckinCredit& checkin) {
  const auto amount = checkin_reward(checkin.status);
  // The access rules only let a member create {uid}_{weekKey}; anything else was not a member's
  // check-in and earns nothing.
  if (checkin.uid.empty() || checkin.checkin_id != checkin.uid + "_" + checkin.week_key ||
      !amount) {
    spdlog::warn("check-in {} of {} earns nothing (status \"{}\")", checkin.checkin_id,
                 checkin.org_id, checkin.status);
    // Answers ok and not an error, because the same check-in would be turned down again on another
    // run.
    return Status::Ok();
  }
  const rewards::CoinMovement movement{
      .org_id = checkin.org_id,
      .uid = checkin.uid,
      .type = rewards::LedgerType::kEarn,
      .amount = *amount,
      .source = "checkin",
      .description = description(checkin.status, checkin.week_key),
      .idempotency_key = checkin_reward_key(checkin.checkin_id),
      .celebration = checkin.announce ? std::optional(rewards::Celebration{.source = "checkin",
                                                                           .details = std::nullopt})
                                      : std::nullopt,
  };
  // Only success or failure is passed on; the receipt itself is not needed by the trigger.
  auto receipt = rewards::move_coins(store, movement);
  return receipt.ok() ? Status::Ok() : receipt.status();
}

Status credit_checkin(store::Store& store, const store::OutboxEvent& event) {
  const auto segments = store::split_segments(event.path);
  // The path orgs/{orgId}/checkins/{checkinId} splits into four segments; the organisation is read
  // from index 1 and the check-in from index 3.
  if (segments.size() != 4) return Status::Ok();
  auto data = store::event_data(event.after);
  // Data that cannot be decoded is an error, while an event with no data after it has nothing to
  // credit and is ok.
  if (!data.ok()) return {Code::kInternal, "check-in illisible : " + event.path};
  if (!data->has_value()) return Status::Ok();
  const store::Map& checkin = **data;
  // Missing fields become empty strings. An empty uid or status then earns nothing in
  // credit_checkin_of, so no separate check is needed here.
  return credit_checkin_of(store, {.org_id = segments[1],
                                   .checkin_id = segments[3],
                                   .uid = store::text_of(&checkin, "userId").value_or(""),
                                   .week_key = store::text_of(&checkin, "weekKey").value_or(""),
                                   .status = store::text_of(&checkin, "status").value_or(""),
                                   .announce = announced(checkin, epoch_seconds())});
}

void register_checkin_reward(store::Store& store, store::TriggerRegistry& triggers,
                             std::chrono::milliseconds delay) {
  // The handler keeps a reference to `store`, which must outlive the registry's use of it; `delay`
  // is copied.
  triggers.on("mood.checkin-reward", "orgs/{orgId}/checkins/{checkinId}", store::kOnCreate,
              [&store, delay](const store::OutboxEvent& event) {
                if (delay.count() > 0) std::this_thread::sleep_for(delay);
                return credit_checkin(store, event);
              });
}

}  // namespace quorvel::functions::mood

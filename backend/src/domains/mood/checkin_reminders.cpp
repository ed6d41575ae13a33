/*
 * Turns the current time into check-in reminders. The hour and the day are derived from `now`,
 * then each active organisation whose check-in days include that day has its members compared with
 * the week's check-ins, and active members without one are notified. Nothing is remembered between
 * runs: the key built from the day ties repeated runs to the same notification, and reminder_id
 * uses that same key.
 */
#include "domains/mood/checkin_reminders.h"

#include "common/clock.h"
#include "domains/notifications/notify.h"
#include "rules/iso_week.h"
#include "store/documents_in.h"
#include "store/map_fields.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace quorvel::functions::mood {

namespace {

// 1 = Monday … 7 = Sunday; day 0 (1970-01-01) was a Thursday.
int weekday_of(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 3) % 7) + 1; }

// Active unless the field says otherwise.

// The day's key of a reminder: one per member and day.
std::string reminder_key(std::int64_t day) {
  // Day 0, a Thursday, gives the key of its ISO week followed by "-4". The week part keeps the
  // same weekday of two different weeks apart.
  return rules::iso_week_of_day(day).key() + "-" + std::to_string(weekday_of(day));
}

// The members of the organisation who already checked in for the week.
Result<std::set<std::string>> checked_in(store::Store& store, const std::string& org_path,
                                         const std::string& week_key) {
  ASSIGN_OR_RETURN(auto checkins, store::documents_in(store, org_path + "/checkins",
                                                      {store::field_equals("weekKey", week_key)}));
  std::set<std::string> uids;
  for (const auto& checkin : checkins) {
    // A check-in without a text `userId` is skipped, so it spares nobody a reminder.
    if (auto uid = store::text_of(store::data_of(checkin), "userId")) uids.insert(*uid);
  }
  return uids;
}

Result<int> remind_organisation(store::Store& store, const store::Document& organisation,
                                std::int64_t day) {
  const std::string& org_path = organisation.path;
  const std::string week_key = rules::iso_week_of_day(day).key();
  // Read once into a set before the loop, so that each member costs a lookup and not a query.
  ASSIGN_OR_RETURN(auto done, checked_in(store, org_path, week_key));
  ASSIGN_OR_RETURN(auto members, store::documents_in(store, org_path + "/users"));
  int sent = 0;
  for (const auto& member : members) {
    const std::string uid(member.id());
    if (!store::is_active(store::data_of(member)) || done.contains(uid)) continue;
    // A failure ends this organisation's loop at once. Members notified before it keep their
    // notification, and the shared key keeps the next run from doubling it.
    ASSIGN_OR_RETURN(const bool created, domains::notifications::notify(
                                             store, {.org_id = std::string(organisation.id()),
                                                     .uid = uid,
                                                     .type = "checkin_reminder",
                                                     .key = reminder_key(day),
                                                     .data = {{"weekKey", week_key}}}));
    sent += created ? 1 : 0;
  }
  return sent;
}

}  // namespace

std::vector<int> mood_days(const store::Map* organisation) {
  std::set<int> days;
  const auto* settings = store::field_of(organisation, "settings");
  const auto* list = settings != nullptr && settings->is_map()
                         ? store::field_of(&settings->as_map(), "moodDays")
                         : nullptr;
  if (list != nullptr && list->is_array()) {
    for (const auto& value : list->as_array()) {
      // Other values are dropped one by one and do not void the list: [5, 1, 5, 9] gives {1, 5}.
      if (value.is_integer() && value.as_integer() >= 1 && value.as_integer() <= 7) {
        days.insert(static_cast<int>(value.as_integer()));
      }
    }
  }
  // An empty list therefore means Monday to Friday, not "no reminders".
  if (days.empty()) return {1, 2, 3, 4, 5};
  return {days.begin(), days.end()};
}

std::string reminder_id(std::int64_t day) {
  return domains::notifications::notification_id("checkin_reminder", reminder_key(day));
}

Result<int> send_checkin_reminders(store::Store& store, std::int64_t now) {
  // The hour of the UTC day: 07:59 gives 7 and stops here, 08:00 gives 8 and goes on. Every later
  // run until midnight UTC passes too, so a missed hour is caught up the same day.
  if ((now % kSecondsPerDay) / 3600 < kReminderHourUtc) return 0;
  const std::int64_t day = now / kSecondsPerDay;
  ASSIGN_OR_RETURN(auto organisations, store::documents_in(store, "orgs"));
  int sent = 0;
  for (const auto& organisation : organisations) {
    const store::Map* data = store::data_of(organisation);
    if (!store::is_active(data)) continue;
    const auto days = mood_days(data);
    if (std::find(days.begin(), days.end(), weekday_of(day)) == days.end()) continue;
    auto count = remind_organisation(store, organisation, day);
    if (!count.ok()) {
      // One organisation's failure does not hold back the others; the next run tries again.
      spdlog::error("check-in reminders for {}: {}", organisation.path, count.status().message());
      continue;
    }
    sent += count.value();
  }
  return sent;
}

}  // namespace quorvel::functions::mood

#include "domains/mood/checkin_reminders.h"

#include "domains/notifications/notify.h"
#include "functions/documents.h"
#include "rules/iso_week.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace quorvel::functions::mood {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// 1 = Monday … 7 = Sunday; day 0 (1970-01-01) was a Thursday.
int weekday_of(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 3) % 7) + 1; }

bool is_active(const nlohmann::json& data) {
  const auto it = data.find("isActive");
  return it == data.end() || !it->is_boolean() || it->get<bool>();
}

// The day's key of a reminder: one per member and day.
std::string reminder_key(std::int64_t day) {
  return rules::iso_week_of_day(day).key() + "-" + std::to_string(weekday_of(day));
}

// The members of the organisation who already checked in for the week.
Result<std::set<std::string>> checked_in(Documents& documents, const std::string& org_path,
                                         const std::string& week_key) {
  auto checkins =
      documents.query({{"collection", org_path + "/checkins"},
                       {"where", {{{"field", {"weekKey"}}, {"op", "=="}, {"value", week_key}}}}});
  if (!checkins.ok()) return checkins.status();
  std::set<std::string> uids;
  for (const auto& checkin : checkins.value()) {
    if (const auto it = checkin.data.find("userId"); it != checkin.data.end() && it->is_string()) {
      uids.insert(it->get<std::string>());
    }
  }
  return uids;
}

Result<int> remind_organisation(Documents& documents, const StoredDocument& organisation,
                                std::int64_t day) {
  const std::string& org_path = organisation.path;
  const std::string week_key = rules::iso_week_of_day(day).key();
  auto done = checked_in(documents, org_path, week_key);
  if (!done.ok()) return done.status();
  auto members = documents.list(org_path + "/users");
  if (!members.ok()) return members.status();
  int sent = 0;
  for (const auto& member : members.value()) {
    if (!is_active(member.data) || done.value().contains(member.id)) continue;
    auto created =
        domains::notifications::notify(documents.store(), {.org_id = organisation.id,
                                                           .uid = member.id,
                                                           .type = "checkin_reminder",
                                                           .key = reminder_key(day),
                                                           .data = {{"weekKey", week_key}}});
    if (!created.ok()) return created.status();
    sent += created.value() ? 1 : 0;
  }
  return sent;
}

}  // namespace

std::vector<int> mood_days(const nlohmann::json& organisation) {
  std::set<int> days;
  const auto settings = organisation.find("settings");
  if (settings != organisation.end() && settings->is_object()) {
    const auto list = settings->find("moodDays");
    if (list != settings->end() && list->is_array()) {
      for (const auto& value : *list) {
        if (value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
            value.get<std::int64_t>() <= 7) {
          days.insert(value.get<int>());
        }
      }
    }
  }
  if (days.empty()) return {1, 2, 3, 4, 5};
  return {days.begin(), days.end()};
}

std::string reminder_id(std::int64_t day) {
  return domains::notifications::notification_id("checkin_reminder", reminder_key(day));
}

Result<int> send_checkin_reminders(store::Store& store, std::int64_t now) {
  if ((now % kSecondsPerDay) / 3600 < kReminderHourUtc) return 0;
  const std::int64_t day = now / kSecondsPerDay;
  Documents documents(store);
  auto organisations = documents.list("orgs");
  if (!organisations.ok()) return organisations.status();
  int sent = 0;
  for (const auto& organisation : organisations.value()) {
    if (!is_active(organisation.data)) continue;
    const auto days = mood_days(organisation.data);
    if (std::find(days.begin(), days.end(), weekday_of(day)) == days.end()) continue;
    auto count = remind_organisation(documents, organisation, day);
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

/*
 * Reminds the members who have not answered a flash poll, once it is half-way to its end.
 * schedule_flash_reminder books a single task per poll, and the handler set by
 * register_flash_reminders passes it to remind_flash_poll. That function looks at the poll again
 * when the task fires, because the poll may have been closed or answered since the booking.
 */
#include "domains/mood/flash_reminder.h"

#include "common/clock.h"
#include "domains/mood/flash_lifecycle.h"
#include "domains/notifications/notify.h"
#include "store/documents_in.h"
#include "store/map_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace quorvel::functions::mood {

namespace {

constexpr const char* kRemindTask = "mood.flash-remind";

// "dans 3 heures", "dans 1 heure", "dans 40 minutes".
std::string time_left(std::int64_t seconds) {
  // Rounds down: 7199 seconds still reads "dans 1 heure" and 3599 reads "dans 59 minutes". Below a
  // minute the text stays at 1 minute rather than 0.
  if (seconds >= 3600) {
    const std::int64_t hours = seconds / 3600;
    return "dans " + std::to_string(hours) + (hours == 1 ? " heure" : " heures");
  }
  const std::int64_t minutes = std::max<std::int64_t>(seconds / 60, 1);
  return "dans " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

std::optional<std::int64_t> flash_reminder_time(std::int64_t created_at, std::int64_t expires_at) {
  // A poll that lives too briefly gets no reminder; one of exactly the minimum life does.
  if (expires_at - created_at < kFlashReminderMinimumLife) return std::nullopt;
  return created_at + (expires_at - created_at) / 2;
}

bool schedule_flash_reminder(jobs::Scheduler& scheduler, const std::string& org_id,
                             const std::string& poll_id, std::int64_t created_at,
                             std::int64_t expires_at) {
  const auto at = flash_reminder_time(created_at, expires_at);
  if (!at) return false;
  // Unlike the closing task's key, this one leaves the time out, so a poll whose end moves does
  // not get a second reminder.
  return scheduler.schedule(kRemindTask, *at, {{"orgId", org_id}, {"pollId", poll_id}},
                            "flash-remind/" + org_id + "/" + poll_id);
}

Result<int> remind_flash_poll(store::Store& store, const std::string& org_id,
                              const std::string& poll_id, std::int64_t now) {
  const std::string path = "orgs/" + org_id + "/zerezuzors/" + poll_id;
  ASSIGN_OR_RETURN(const auto poll, store.get(path));
  const store::Map* data = store::data_of(poll);
  const auto expires_at = store::seconds_of(data, "expiresAt");
  // A poll that is closed, over or without an end gives 0, not an error, so its task finishes
  // normally. Past this check the time left is at least one second.
  if (store::text_of(data, "status") != "active" || !expires_at || *expires_at <= now) return 0;

  ASSIGN_OR_RETURN(const auto targets, flash_poll_targets(store, org_id, poll));
  ASSIGN_OR_RETURN(const auto responses, store::documents_in(store, path + "/responses"));
  std::set<std::string> answered;
  // An answer is stored under its author's uid, so the document ids can be compared with the
  // targets directly.
  for (const auto& response : responses) answered.emplace(response.id());

  const std::string question = store::text_of(data, "question").value_or("");
  int sent = 0;
  for (const auto& uid : targets) {
    if (answered.contains(uid)) continue;
    ASSIGN_OR_RETURN(
        const bool created,
        domains::notifications::notify(
            store, {.org_id = org_id,
                    .uid = uid,
                    .type = "zerezuzor_reminder",
                    .key = poll_id,
                    .data = {{"zerezuzorId", poll_id}},
                    .values = {{"name", question}, {"when", time_left(*expires_at - now)}}}));
    // Only notifications created by this call are counted.
    sent += created ? 1 : 0;
  }
  return sent;
}

void register_flash_reminders(store::Store& store, jobs::Scheduler& scheduler) {
  scheduler.on(kRemindTask, [&store](const nlohmann::json& payload) -> Status {
    const auto org_id = payload.value("orgId", std::string());
    const auto poll_id = payload.value("pollId", std::string());
    if (org_id.empty() || poll_id.empty()) return Status::Ok();
    auto sent = remind_flash_poll(store, org_id, poll_id, epoch_seconds());
    return sent.ok() ? Status::Ok() : sent.status();
  });
}

}  // namespace quorvel::functions::mood

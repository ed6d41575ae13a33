// The flash poll's reminder: half-way through its life, the members it asks who have not
// answered yet find a `zerezuzor_reminder` notification, once per poll.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::functions::mood {

// Polls shorter than this get no reminder: the first notice is still fresh.
inline constexpr std::int64_t kFlashReminderMinimumLife = std::int64_t{2} * 3600;

// When the reminder of a poll created at `created_at` and ending at `expires_at` is due; nothing
// for a poll too short to remind.
std::optional<std::int64_t> flash_reminder_time(std::int64_t created_at, std::int64_t expires_at);

// Schedules the reminder on the durable scheduler; false when there is none to schedule or it is
// scheduled already.
bool schedule_flash_reminder(jobs::Scheduler& scheduler, const std::string& org_id,
                             const std::string& poll_id, std::int64_t created_at,
                             std::int64_t expires_at);

// Tells the members asked who have not answered, while the poll runs at `now`; returns how many
// notifications were created (a second run creates none).
Result<int> remind_flash_poll(store::Store& store, const std::string& org_id,
                              const std::string& poll_id, std::int64_t now);

// The scheduler's handler for the reminders.
void register_flash_reminders(store::Store& store, jobs::Scheduler& scheduler);

}  // namespace quorvel::functions::mood

// The check-in reminder: on the organisation's check-in days, members who have not checked in
// this ISO week find a `checkin_reminder` notification that opens the check-in page.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::functions::mood {

// Reminders go out from this hour (UTC) on, so that nobody is notified in the night.
inline constexpr int kReminderHourUtc = 8;
// How often the job looks; it sends at most one reminder per member and day.
inline constexpr std::int64_t kReminderIntervalSeconds = 3600;

// The organisation's check-in days (1 = Monday … 7 = Sunday) from `settings.moodDays`: the
// integers 1–7 it holds, without duplicates, ascending; Monday to Friday when it holds none.
std::vector<int> mood_days(const store::Map* organisation);

// The id of a member's reminder for a day (days since 1970-01-01): one per member and day.
std::string reminder_id(std::int64_t day);

// Sends the reminders due at `now` (seconds since the epoch) in every active organisation; a
// second run on the same day sends nothing new. Returns how many notifications were created.
Result<int> send_checkin_reminders(store::Store& store, std::int64_t now);

}  // namespace quorvel::functions::mood

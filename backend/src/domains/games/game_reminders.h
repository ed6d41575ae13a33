// The reminders of a live game, on the durable scheduler so that they survive a restart:
// - to its registrants, one hour, fifteen minutes and one minute before `scheduledAt`
//   (`blindtest_one_hour_before`, `blindtest_fifteen_min_before`, `blindtest_one_min_before`);
//   only those still ahead when the game is scheduled are queued;
// - to its registrants who have not joined the lobby, once, a little after the lobby opens
//   (`blindtest_lobby_reminder`).
// Each task looks at the game when it runs: a game cancelled, finished, already started or moved
// to another time sends nothing, and a reminder overtaken by the next one (the server was down
// through both moments) gives way to it. Every notification has a fixed id, so a task that runs
// twice tells each member once.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::domains::games {

inline constexpr const char* kRemindTask = "games.remind";

struct TimedReminder {
  const char* type;           // the notification type
  std::int64_t lead_seconds;  // how long before `scheduledAt`
};

// From the earliest to the latest: each one gives way to the next once the next is due.
inline constexpr std::array<TimedReminder, 3> kTimedReminders = {{
    {"blindtest_one_hour_before", 3600},
    {"blindtest_fifteen_min_before", 900},
    {"blindtest_one_min_before", 60},
}};

// The lobby opens 5 minutes before an automatic start: 2 minutes later the registrants who have
// not joined still have 3 minutes to pay and get in before the start, and the reminder does not
// come on the heels of the lobby's own notice nor of the one-minute reminder.
inline constexpr std::int64_t kLobbyReminderDelaySeconds = 120;

class GameReminders {
 public:
  GameReminders(store::Store& store, jobs::Scheduler& scheduler,
                std::function<std::int64_t()> now_ms);

  // Queues the timed reminders of a game starting at `scheduled_at` (seconds) whose moment is
  // still ahead; queuing them again for the same time adds nothing.
  void game_scheduled(const std::string& org_id, const std::string& game_id,
                      std::int64_t scheduled_at);
  // Queues the lobby reminder, kLobbyReminderDelaySeconds from now.
  void lobby_opened(const std::string& org_id, const std::string& game_id);

  // The task: sends the reminder it names if it is still due. Returns how many members were told
  // by this run.
  Result<int> run(const nlohmann::json& payload);

  // Registers run() as the handler of kRemindTask.
  void register_task();

 private:
  Result<int> run_timed(const std::string& org_id, const std::string& game_id,
                        const std::string& type, std::int64_t planned_at);
  Result<int> run_lobby(const std::string& org_id, const std::string& game_id);

  store::Store& store_;
  jobs::Scheduler& scheduler_;
  std::function<std::int64_t()> now_ms_;
};

}  // namespace quorvel::domains::games

// Weekly games ("autopilot"). An administrator or manager files a schedule with a game
// (game_callables.cpp); it is kept in orgs/{orgId}/gameSchedules/{scheduleId}: `gameType`,
// `theme`, `questionCount`, `weekday` (0 = Sunday), `hour`, `minute`, `minPlayersForAutoStart`,
// `autoStart`, `active`, `startsAt` (the first game), `createdBy`, `createdAt`, and `stoppedAt`,
// `stoppedBy` once stopped. Members read them; only the backend writes them.
//
// The backend keeps no time zone per organisation: every instant travels as UTC (`scheduledAt`
// included, which each browser shows in its own local time), so the weekday, hour and minute of a
// schedule are those of its first game in UTC, and each week's game is 7 × 24 h after the last.
//
// A job (hourly, and once at start-up) makes sure the next occurrence of every active schedule
// exists: a game created and generated as the scheduling callable does, with `source`
// "autopilot". The occurrence's game id comes from the schedule and the time alone, so the job run
// twice, at once, or again after a restart finds the same game. The questions avoid those of the
// organisation's recent games (GameEngine::generate), so the weeks do not repeat while the theme
// has enough.
#pragma once

#include "common/clock.h"
#include "common/status.h"
#include "domains/games/game_engine.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::domains::games {

inline constexpr const char* kAutopilotTask = "games.autopilot";
inline constexpr const char* kAutopilotStartupTask = "games.autopilot-startup";
inline constexpr std::int64_t kAutopilotIntervalSeconds = 3600;
inline constexpr std::int64_t kWeekSeconds = 7 * kSecondsPerDay;
// A moment closer than this is too late to schedule (as for the scheduling form): such an
// occurrence gives way to the next week's.
inline constexpr std::int64_t kMinimumLeadSeconds = 60;

struct WeeklySlot {
  int weekday = 0;  // 0 = Sunday ... 6 = Saturday
  int hour = 0;
  int minute = 0;
};

// The slot of a moment (seconds, UTC).
WeeklySlot slot_of(std::int64_t at);
// The first moment of the slot strictly after `after`: within the next 7 days.
std::int64_t next_occurrence(const WeeklySlot& slot, std::int64_t after);

std::string schedule_path(const std::string& org_id, const std::string& schedule_id);

// Files the weekly schedule of the game `first` (its first occurrence) and returns its id. The
// same request again (a retry) gives the same schedule, and files it again if it was stopped.
Result<std::string> file_schedule(store::Store& store, const CreateGame& first);
// Stops a schedule of the organisation (the games already created stay); stopping it again
// changes nothing. not-found for a schedule the organisation does not have.
Status stop_schedule(store::Store& store, const std::string& org_id, const std::string& schedule_id,
                     const std::string& uid);

// Creates the game (a retry finds it) and queues the drawing of its questions.
Result<std::string> create_and_generate(GameEngine& engine, jobs::Scheduler& scheduler,
                                        const CreateGame& request, std::int64_t now_seconds);

class GameAutopilot {
 public:
  GameAutopilot(store::Store& store, GameEngine& engine, jobs::Scheduler& scheduler,
                std::function<std::int64_t()> now_ms);

  // Makes sure the next game of every active schedule exists, in every organisation; returns how
  // many schedules it looked after. A schedule that fails is logged and the others go on.
  Result<int> run();
  // Registers run() hourly and queues it once now (the hourly task may be due much later).
  void register_tasks();

 private:
  Status ensure_next_game(const std::string& org_id, const std::string& schedule_id,
                          const store::Map& schedule, std::int64_t now);

  store::Store& store_;
  GameEngine& engine_;
  jobs::Scheduler& scheduler_;
  std::function<std::int64_t()> now_ms_;
};

}  // namespace quorvel::domains::games

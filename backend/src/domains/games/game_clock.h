// Wakes the engine for each game at the millisecond its next step is due. Two ways, on purpose:
// - a timer thread in this process, precise to a few milliseconds, for the questions' rhythm;
// - a task on the durable scheduler one second or two later, which survives a restart: after a
//   crash the game is woken by it and catches up with its timeline (game_engine.h).
// Both call GameEngine::advance(), which does nothing when the step was already taken.
#pragma once

#include "jobs/scheduler.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::domains::games {

inline constexpr const char* kAdvanceTask = "games.advance";

class GameClock {
 public:
  using Advance = std::function<void(const std::string& org_id, const std::string& game_id)>;

  GameClock(jobs::Scheduler* scheduler, Advance advance, std::function<std::int64_t()> now_ms);
  ~GameClock();
  GameClock(const GameClock&) = delete;
  GameClock& operator=(const GameClock&) = delete;

  // Wakes the game at `due_ms` (each game keeps only its earliest pending wake-up in memory).
  void wake_at(const std::string& org_id, const std::string& game_id, std::int64_t due_ms);

 private:
  void run();

  jobs::Scheduler* scheduler_;
  Advance advance_;
  std::function<std::int64_t()> now_ms_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::int64_t, std::pair<std::string, std::string>> due_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvel::domains::games

/*
 * Runs a callback for each game when its due time comes. One thread sleeps until the earliest
 * entry of an ordered map, or until wake_at() or the destructor signals a change. The mutex guards
 * the map and the stop flag, and is released during the callback, which may therefore call
 * wake_at() itself.
 */
#include "domains/games/game_clock.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace quorvel::domains::games {

GameClock::GameClock(jobs::Scheduler* scheduler, Advance advance,
                     std::function<std::int64_t()> now_ms)
    : scheduler_(scheduler), advance_(std::move(advance)), now_ms_(std::move(now_ms)) {
  // Started in the body, once the members are built, since run() uses them at once.
  thread_ = std::thread([this] { run(); });
}

GameClock::~GameClock() {
  {
    const std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void GameClock::wake_at(const std::string& org_id, const std::string& game_id,
                        std::int64_t due_ms) {
  {
    const std::lock_guard guard(mutex_);
    bool known = false;
    for (const auto& [at, game] : due_) {
      known = known || (at == due_ms && game.first == org_id && game.second == game_id);
    }
    if (!known) due_.emplace(due_ms, std::make_pair(org_id, game_id));
  }
  changed_.notify_all();
  if (scheduler_ != nullptr) {
    // The back-up wake-up, a little after the precise one; one per game and deadline.
    const std::int64_t run_at = (due_ms / 1000) + 2;
    // A deadline of 10,500 ms gives second 12, 1.5 s later: the division rounds down, so the task
    // follows by one to two seconds.
    scheduler_->schedule(
        kAdvanceTask, run_at, {{"orgId", org_id}, {"gameId", game_id}},
        std::string(kAdvanceTask) + ":" + org_id + "/" + game_id + "@" + std::to_string(due_ms));
  }
}

void GameClock::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto wait_ms = due_.begin()->first - now_ms_();
    if (wait_ms > 0) {
      changed_.wait_for(lock, std::chrono::milliseconds(wait_ms));
      continue;
    }
    const auto game = due_.begin()->second;
    due_.erase(due_.begin());
    lock.unlock();
    advance_(game.first, game.second);
    lock.lock();
  }
}

}  // namespace quorvel::domains::games

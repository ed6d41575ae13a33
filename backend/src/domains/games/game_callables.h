// The games' callables: scheduling, once or weekly, and stopping a weekly schedule (administrators
// and managers), registration, the lobby (join with the fee, leave with the refund), opening the
// lobby and starting (administrators and managers). Each checks that the payload's organisation is
// the caller's and is safe to call again after a lost answer.
#pragma once

#include "domains/games/game_engine.h"
#include "functions/callables.h"
#include "jobs/scheduler.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quorvel::domains::games {

inline constexpr const char* kGenerateTask = "games.generate";

// "2025-12-16T18:30:00.000Z", "2025-12-16T19:30:00+01:00", ... → seconds since 1970.
std::optional<std::int64_t> parse_iso_time(std::string_view text);

void register_game_callables(functions::CallableRegistry& callables, store::Store& store,
                             GameEngine& engine, jobs::Scheduler& scheduler,
                             const std::function<std::int64_t()>& now_seconds);

}  // namespace quorvel::domains::games

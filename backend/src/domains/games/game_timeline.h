// The clock of a live game. Once the countdown starts, every normal question sits on a fixed
// timeline: question q opens at playStart + q × step and closes D later; its reveal lasts 3 s, and
// the next question opens 100 ms after the reveal ends, the time the players' screens lose per
// question (each of their local phases ends 50 ms after its timer reaches zero). Answers are
// accepted by the server's receipt time, up to a grace after the close; the reveal is computed
// right after the grace. Because the timeline is fixed, a server that comes back from a restart
// catches up with it instead of shifting every player's screen.
#pragma once

#include "store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::domains::games {

inline constexpr std::int64_t kCountdownMs = 3600;  // 3 s countdown and the 600 ms "GO!"
inline constexpr std::int64_t kRevealMs = 3000;
inline constexpr std::int64_t kScreenDriftMs = 100;
inline constexpr std::int64_t kAnswerGraceMs = 1000;
// The reveal waits this much past the grace, so that an answer committed at the edge is visible.
inline constexpr std::int64_t kRevealSettleMs = 150;
inline constexpr std::int64_t kLobbyLeadSeconds = 300;
inline constexpr std::int64_t kAutoStartWindowSeconds = 300;
// A game without automatic start that nobody started is cancelled this long after its time.
inline constexpr std::int64_t kManualStartWindowSeconds = 1800;
// A game behind its timeline by more than this (the server was down) is ended with refunds.
inline constexpr std::int64_t kMaxCatchUpMs = 120'000;

struct Timeline {
  std::int64_t play_start_ms = 0;
  std::int64_t duration_ms = 10'000;
  int question_count = 5;

  [[nodiscard]] std::int64_t step_ms() const { return duration_ms + kRevealMs + kScreenDriftMs; }
  [[nodiscard]] std::int64_t start_of(int q) const { return play_start_ms + (q * step_ms()); }
  [[nodiscard]] std::int64_t end_of(int q) const { return start_of(q) + duration_ms; }
};

// The timeline stored on a game (`timeline` {playStartMs, durationMs, questionCount}), if set.
std::optional<Timeline> timeline_of(const store::Map& game);
store::Map timeline_value(const Timeline& timeline);

enum class Window { kOpen, kNotOpen, kClosed };

// Whether an answer to question `q` received at `at_ms` is inside its window, from the game as
// stored: a normal question by the timeline, a sudden-death one by its own open and close times.
Window answer_window(const store::Map& game, int q, std::int64_t at_ms);

// The step the game takes next, and when. Steps change the status; "none" when the game waits for
// someone (a manual start) or is over.
enum class Step {
  kNone,
  kOpenLobby,
  kStart,
  kCancelNotEnoughPlayers,
  kCancelNotStarted,
  kOpenQuestion,
  kReveal,
  kDecide,
  kOpenTiebreak,
  kRevealTiebreak,
};

struct NextStep {
  Step step = Step::kNone;
  std::int64_t due_ms = 0;
  int question = -1;  // for kOpenQuestion and kReveal
};

NextStep next_step(const store::Map& game);

// Milliseconds of a timestamp field, or of an integer field holding milliseconds.
std::optional<std::int64_t> millis_of(const store::Map& game, const char* field);

}  // namespace quorvel::domains::games

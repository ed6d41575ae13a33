/*
 * Derives everything about a live game's clock from its stored map: which answers are still in
 * time, and which step comes next and when. Nothing is kept between calls and no clock is read, so
 * the same map gives the same result. Normal questions are computed from the stored timeline,
 * while sudden death reads its own start and end fields. The two sides share the grace constant,
 * so a reveal falls due only after the last moment an answer is accepted.
 */
#include "domains/games/game_timeline.h"

#include "store/map_fields.h"

namespace quorvel::domains::games {

std::optional<std::int64_t> millis_of(const store::Map& game, const char* field) {
  const auto* value = store::field_of(&game, field);
  if (value == nullptr) return std::nullopt;
  if (value->is_timestamp()) return value->as_timestamp().to_micros() / 1000;
  return store::whole_number(value);
}

std::optional<Timeline> timeline_of(const store::Map& game) {
  const auto* value = store::field_of(&game, "timeline");
  if (value == nullptr || !value->is_map()) return std::nullopt;
  const auto& map = value->as_map();
  const auto start = store::whole_number_of(&map, "playStartMs");
  const auto duration = store::whole_number_of(&map, "durationMs");
  const auto count = store::whole_number_of(&map, "questionCount");
  // A timeline with one number absent counts as no timeline, rather than being filled with the
  // struct's defaults.
  if (!start || !duration || !count) return std::nullopt;
  return Timeline{*start, *duration, static_cast<int>(*count)};
}

store::Map timeline_value(const Timeline& timeline) {
  return {{"playStartMs", timeline.play_start_ms},
          {"durationMs", timeline.duration_ms},
          {"questionCount", timeline.question_count}};
}

Window answer_window(const store::Map& game, int q, std::int64_t at_ms) {
  const auto status = store::text_of(&game, "status").value_or("");
  const auto timeline = timeline_of(game);
  if (!timeline || q < 0) return Window::kNotOpen;
  if (q < timeline->question_count) {
    if (status != "countdown" && status != "playing" && status != "revealing") {
      return status == "finished" || status.starts_with("tiebreaker") ? Window::kClosed
                                                                      : Window::kNotOpen;
    }
    // With play start 0 and a duration of 10,000, a step is 13,100 ms: question 1 opens at 13,100,
    // closes at 23,100 and takes answers up to and including 24,100.
    if (at_ms < timeline->start_of(q)) return Window::kNotOpen;
    // Revealed before the grace ended, because every player had answered.
    const auto* revealed = store::field_of(&game, "revealedAnswers");
    if (revealed != nullptr && revealed->is_map() && revealed->as_map().contains(std::to_string(q)))
      return Window::kClosed;
    return at_ms <= timeline->end_of(q) + kAnswerGraceMs ? Window::kOpen : Window::kClosed;
  }
  // Sudden death: the question the round uses, while it is open.
  const auto current = store::whole_number_of(&game, "tiebreakerQuestionIndex");
  // Indexes from question_count upward belong to sudden death. One below the current round's is
  // closed, one above it is not open yet; with no round stored, none is open.
  if (!current || *current != q)
    return q < (current ? *current : 0) ? Window::kClosed : Window::kNotOpen;
  if (status != "tiebreaker_playing" && status != "tiebreaker_revealing") {
    return status == "finished" ? Window::kClosed : Window::kNotOpen;
  }
  const auto opens = millis_of(game, "tiebreakerStartMs");
  const auto closes = millis_of(game, "tiebreakerEndMs");
  if (!opens || !closes || at_ms < *opens) return Window::kNotOpen;
  return at_ms <= *closes + kAnswerGraceMs ? Window::kOpen : Window::kClosed;
}

NextStep next_step(const store::Map& game) {
  const auto status = store::text_of(&game, "status").value_or("");
  const auto scheduled = millis_of(game, "scheduledAt").value_or(0);
  // An absent field means automatic start; only a stored value that is not true turns it off.
  const bool automatic =
      !store::field_of(&game, "autoStartEnabled") || store::is_true(&game, "autoStartEnabled");
  const auto players = store::whole_number_of(&game, "playerCount").value_or(0);
  const auto minimum = store::whole_number_of(&game, "minPlayersForAutoStart").value_or(6);
  const auto timeline = timeline_of(game);
  if (status == "scheduled") {
    if (!automatic)
      return {Step::kCancelNotStarted, scheduled + (kManualStartWindowSeconds * 1000)};
    return {Step::kOpenLobby, scheduled - (kLobbyLeadSeconds * 1000)};
  }
  if (status == "lobby") {
    if (!automatic)
      return {Step::kCancelNotStarted, scheduled + (kManualStartWindowSeconds * 1000)};
    // Enough players start the game at its scheduled time; otherwise the due time is the end of
    // the waiting window, so the step must be worked out again when playerCount changes.
    if (players >= minimum) return {Step::kStart, scheduled};
    return {Step::kCancelNotEnoughPlayers, scheduled + (kAutoStartWindowSeconds * 1000)};
  }
  if (!timeline) return {};
  const auto current =
      static_cast<int>(store::whole_number_of(&game, "currentQuestionIndex").value_or(0));
  if (status == "countdown") return {Step::kOpenQuestion, timeline->start_of(0), 0};
  if (status == "playing") {
    // For a question closing at 10,000 the reveal is due at 11,150: 1,000 of grace, then 150 to
    // settle.
    return {Step::kReveal, timeline->end_of(current) + kAnswerGraceMs + kRevealSettleMs, current};
  }
  if (status == "revealing") {
    if (current + 1 < timeline->question_count) {
      return {Step::kOpenQuestion, timeline->start_of(current + 1), current + 1};
    }
    // No question follows the last one, so its reveal leads to the decision, 3,000 ms after the
    // close and without the screen drift.
    return {Step::kDecide, timeline->end_of(current) + kRevealMs};
  }
  if (status == "tiebreaker_intro") {
    return {Step::kOpenTiebreak, millis_of(game, "tiebreakerIntroEndMs").value_or(0)};
  }
  if (status == "tiebreaker_playing") {
    return {Step::kRevealTiebreak,
            millis_of(game, "tiebreakerEndMs").value_or(0) + kAnswerGraceMs + kRevealSettleMs};
  }
  if (status == "tiebreaker_revealing") {
    return {Step::kDecide, millis_of(game, "tiebreakerEndMs").value_or(0) + kRevealMs};
  }
  return {};
}

}  // namespace quorvel::domains::games

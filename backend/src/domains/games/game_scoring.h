// Scoring and ranking of a live game, apart from the store so that they can be checked by hand.
//
// Points: a correct answer +100, and +100 more for the éclair (the first correct answer of the
// question by server receipt time, counted in `fastestCorrect`); a wrong answer −50; no answer 0.
// Ranking: score, then éclairs, then correct answers, then the sudden-death winner, then the
// quicker total time of the correct answers, then the user id, so that every player has a
// distinct `rank` that agrees with the screens' order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::domains::games {

inline constexpr std::int64_t kCorrectPoints = 100;
inline constexpr std::int64_t kEclairPoints = 100;
inline constexpr std::int64_t kWrongPoints = -50;

struct Answer {
  std::string uid;
  int answer_index = -1;
  std::int64_t received_micros = 0;  // server receipt time
  bool blocked = false;              // from a player who left, or no player at all
};

struct Marked {
  std::string uid;
  bool correct = false;
  bool eclair = false;
  bool blocked = false;
  std::int64_t points = 0;
};

// Marks the answers to one question whose right option is `correct_index`.
std::vector<Marked> mark_answers(const std::vector<Answer>& answers, int correct_index);

struct Standing {
  std::string uid;
  std::int64_t score = 0;
  std::int64_t fastest_correct = 0;
  std::int64_t correct_answers = 0;
  bool tiebreaker_won = false;
  std::int64_t correct_time_ms = 0;  // summed delays of the correct answers
};

// The standings in ranking order (rank = position + 1).
std::vector<Standing> rank_standings(std::vector<Standing> standings);

// The players tied for first on score, éclairs and correct answers, when there are several and
// no sudden death has separated them yet; empty otherwise.
std::vector<std::string> tied_for_first(const std::vector<Standing>& ranked);

}  // namespace quorvel::domains::games

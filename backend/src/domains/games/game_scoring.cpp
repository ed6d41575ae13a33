/*
 * Marks one question's answers in two passes, the first finding the earliest right answer and the
 * second awarding points, then orders players by a composite key. The tie check compares the same
 * three leading criteria as that key and stops at the first player who differs from the leader, so
 * it needs a list already ordered by rank_standings.
 */
#include "domains/games/game_scoring.h"

#include <algorithm>
#include <tuple>

namespace quorvel::domains::games {

std::vector<Marked> mark_answers(const std::vector<Answer>& answers, int correct_index) {
  const Answer* first = nullptr;
  for (const auto& answer : answers) {
    if (answer.blocked || answer.answer_index != correct_index) continue;
    if (first == nullptr || std::tie(answer.received_micros, answer.uid) <
                                std::tie(first->received_micros, first->uid)) {
      first = &answer;
    }
  }
  std::vector<Marked> marked;
  marked.reserve(answers.size());
  for (const auto& answer : answers) {
    Marked mark{.uid = answer.uid, .blocked = answer.blocked};
    if (!answer.blocked) {
      mark.correct = answer.answer_index == correct_index;
      // Compares addresses, so both loops must walk the same vector by reference; a copied answer
      // would never match.
      mark.eclair = &answer == first;
      mark.points =
          mark.correct ? kCorrectPoints + (mark.eclair ? kEclairPoints : 0) : kWrongPoints;
    }
    marked.push_back(std::move(mark));
  }
  return marked;
}

namespace {

auto key_of(const Standing& s) {
  // Counts are negated so that larger ones come first in ascending order; the flag is inverted
  // because false sorts before true.
  return std::make_tuple(-s.score, -s.fastest_correct, -s.correct_answers, !s.tiebreaker_won,
                         s.correct_time_ms, s.uid);
}

}  // namespace

std::vector<Standing> rank_standings(std::vector<Standing> standings) {
  std::sort(standings.begin(), standings.end(),
            [](const Standing& a, const Standing& b) { return key_of(a) < key_of(b); });
  return standings;
}

std::vector<std::string> tied_for_first(const std::vector<Standing>& ranked) {
  std::vector<std::string> tied;
  if (ranked.size() < 2) return tied;
  const auto& best = ranked.front();
  for (const auto& s : ranked) {
    if (s.score != best.score || s.fastest_correct != best.fastest_correct ||
        s.correct_answers != best.correct_answers) {
      break;
    }
    if (s.tiebreaker_won) return {};  // already separated
    tied.push_back(s.uid);
  }
  if (tied.size() < 2) tied.clear();
  return tied;
}

}  // namespace quorvel::domains::games

// The game's clock and its scoring, on a table of cases with a given time: which step comes next
// and when, which answers are inside their window, how a question is marked and players ranked.
#include "domains/games/game_timeline.h"
#include "domains/games/game_scoring.h"

#include <gtest/gtest.h>

namespace quorvel::domains::games {
namespace {

using store::Map;

constexpr std::int64_t kScheduled = 1'800'000'000'000;  // ms
// Question 0 opens here, 10 s after the scheduled time; the cases count their question times from
// it.
constexpr std::int64_t kPlay = kScheduled + 10'000;

// Builds a game document with the fields the clock cases vary. from_micros takes microseconds,
// hence the factor of 1000 on a constant in milliseconds.
Map game(const char* status, std::int64_t players = 0, bool automatic = true, int current = 0) {
  Map data = {{"status", status},
              {"scheduledAt", store::Timestamp::from_micros(kScheduled * 1000)},
              {"autoStartEnabled", automatic},
              {"playerCount", players},
              {"minPlayersForAutoStart", 4},
              {"currentQuestionIndex", current}};
  // These two statuses get no timeline, so their next step has to come from scheduledAt. The
  // others get one that starts at kPlay, with 10 s per question and 5 questions, numbered 0 to 4.
  if (std::string(status) != "scheduled" && std::string(status) != "lobby") {
    data["timeline"] = timeline_value({kPlay, 10'000, 5});
  }
  return data;
}

TEST(GameTimeline, TheNextStepAndItsTimeFollowTheStatus) {
  struct Case {
    const char* name;
    Map game;
    Step step;
    std::int64_t due;
    int question;
  };
  // The distance between two successive openings: the 10 s question, its reveal and the allowance
  // for screen drift. Question q therefore opens at kPlay + q * step.
  const std::int64_t step = 10'000 + kRevealMs + kScreenDriftMs;
  // A question of -1 means that the step concerns none. The reveal of question 2 waits for the
  // grace and the settling time, but the opening of 3 is counted from kPlay and not from that
  // reveal, so these delays don't add up over a game. After question 4, the last of 5, the
  // decision is due without the drift allowance.
  const std::vector<Case> cases = {
      {"lobby opens 5 min before", game("scheduled"), Step::kOpenLobby, kScheduled - 300'000, -1},
      {"manual game never opened", game("scheduled", 0, false), Step::kCancelNotStarted,
       kScheduled + 1'800'000, -1},
      {"enough players start on time", game("lobby", 4), Step::kStart, kScheduled, -1},
      {"too few are cancelled 5 min after", game("lobby", 3), Step::kCancelNotEnoughPlayers,
       kScheduled + 300'000, -1},
      {"countdown opens question 0", game("countdown"), Step::kOpenQuestion, kPlay, 0},
      {"question 2 is revealed after its grace", game("playing", 4, true, 2), Step::kReveal,
       kPlay + (2 * step) + 10'000 + kAnswerGraceMs + kRevealSettleMs, 2},
      {"the reveal of 2 leads to 3 with no gap", game("revealing", 4, true, 2), Step::kOpenQuestion,
       kPlay + (3 * step), 3},
      {"the last reveal leads to the decision", game("revealing", 4, true, 4), Step::kDecide,
       kPlay + (4 * step) + 10'000 + kRevealMs, -1},
      {"finished games wait for nothing", game("finished"), Step::kNone, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto next = next_step(c.game);
    EXPECT_EQ(next.step, c.step);
    EXPECT_EQ(next.due_ms, c.due);
    EXPECT_EQ(next.question, c.question);
  }
}

TEST(GameTimeline, AnswersAreAcceptedFromTheOpeningToTheGraceAfterTheClose) {
  const std::int64_t step = 10'000 + kRevealMs + kScreenDriftMs;
  Map playing = game("playing", 4, true, 1);
  // A game in sudden death keeps its normal timeline but has a separate start and end for the
  // spare. Index 5 is the first one after the normal questions 0 to 4.
  Map sudden = game("tiebreaker_playing");
  sudden["tiebreakerQuestionIndex"] = 5;
  sudden["tiebreakerStartMs"] = kPlay + 100'000;
  sudden["tiebreakerEndMs"] = kPlay + 110'000;
  struct Case {
    const char* name;
    const Map* game;
    int q;
    std::int64_t at;
    Window expected;
  };
  // Question 1 opens at kPlay + step. Both edges count as open, the opening millisecond and the
  // last one of the grace; one more is closed. At the opening of 1, question 0 is closed and a
  // later one is not open, even index 9, which doesn't exist. The spare ends at kPlay + 110'000,
  // so the row at 112'000 holds only while the grace is under 2 s.
  const std::vector<Case> cases = {
      {"before the opening", &playing, 1, kPlay + step - 1, Window::kNotOpen},
      {"at the opening", &playing, 1, kPlay + step, Window::kOpen},
      {"at the close", &playing, 1, kPlay + step + 10'000, Window::kOpen},
      {"at the grace's edge", &playing, 1, kPlay + step + 10'000 + kAnswerGraceMs, Window::kOpen},
      {"after the grace", &playing, 1, kPlay + step + 10'001 + kAnswerGraceMs, Window::kClosed},
      {"an earlier question", &playing, 0, kPlay + step, Window::kClosed},
      {"a later question", &playing, 2, kPlay + step, Window::kNotOpen},
      {"past the last question", &playing, 9, kPlay + step, Window::kNotOpen},
      {"the spare, in sudden death", &sudden, 5, kPlay + 105'000, Window::kOpen},
      {"the spare, too late", &sudden, 5, kPlay + 112'000, Window::kClosed},
      {"another spare", &sudden, 6, kPlay + 105'000, Window::kNotOpen},
      {"a normal question in sudden death", &sudden, 1, kPlay + 105'000, Window::kClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_window(*c.game, c.q, c.at), c.expected);
  }
}

TEST(GameScoring, TheFirstRightAnswerByReceiptTimeIsTheEclair) {
  // Option 2 is right. Results keep the input order, not the receipt order, hence the checks by
  // index. "left" is right and earliest, at 50, but it is blocked: it scores 0 and doesn't take
  // the éclair, which goes to "first" at 200, for 200 points instead of 100.
  const auto marked = mark_answers({{"late", 2, 300, false},
                                    {"wrong", 1, 100, false},
                                    {"left", 2, 50, true},
                                    {"first", 2, 200, false}},
                                   2);
  ASSERT_EQ(marked.size(), 4U);
  EXPECT_EQ(marked[0].points, 100);
  EXPECT_FALSE(marked[0].eclair);
  EXPECT_EQ(marked[1].points, -50);
  EXPECT_TRUE(marked[2].blocked);
  EXPECT_EQ(marked[2].points, 0);
  EXPECT_EQ(marked[3].points, 200);
  EXPECT_TRUE(marked[3].eclair);
}

TEST(GameScoring, RanksAreDistinctAndOnlyAFullTieForFirstGoesToSuddenDeath) {
  // The three players at 300 points are separated by éclairs first, so d leads with 2. Then a
  // comes before c because its last value, 500, is lower than 900.
  const auto ranked = rank_standings({{"c", 300, 1, 2, false, 900},
                                      {"a", 300, 1, 2, false, 500},
                                      {"d", 300, 2, 2, false, 0},
                                      {"b", -50, 0, 0, false, 0}});
  std::vector<std::string> order;
  order.reserve(ranked.size());
  for (const auto& s : ranked) order.push_back(s.uid);
  EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "c", "b"}));
  EXPECT_TRUE(tied_for_first(ranked).empty()) << "d leads on éclairs";
  // The last value puts y before x, yet both are still reported as tied: it gives an order but
  // doesn't settle first place.
  const auto tied = rank_standings({{"x", 300, 1, 2, false, 900}, {"y", 300, 1, 2, false, 100}});
  EXPECT_EQ(tied_for_first(tied), (std::vector<std::string>{"y", "x"}));
  // With the sudden-death flag set, x passes y in spite of its higher last value, and no tie is
  // left to play off.
  const auto settled = rank_standings({{"x", 300, 1, 2, true, 900}, {"y", 300, 1, 2, false, 100}});
  EXPECT_EQ(settled.front().uid, "x");
  EXPECT_TRUE(tied_for_first(settled).empty());
}

}  // namespace
}  // namespace quorvel::domains::games

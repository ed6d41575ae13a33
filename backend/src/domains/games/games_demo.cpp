/*
 * Seeds the demo organisation with three things: a game two days ahead whose questions are still
 * to be drawn, a weekly schedule, and a finished game with players and payouts. Each part writes
 * documents through the seed and hands back the first error, which stops the parts after it. Dates
 * are offsets from the seed's clock, so the content stays recent whenever it is created. Names and
 * photos are looked up by user id in the shared demo tables.
 */
#include "domains/games/games_demo.h"

#include "common/clock.h"
#include "domains/games/prizes.h"
#include "store/map_fields.h"

#include <array>
#include <string>

namespace quorvel::domains {

namespace {

using store::Map;
using store::Value;

// Ends with a slash so that a game id, then a subcollection and a user id, can be appended
// directly.
const std::string kGames = std::string(demo::kDemoOrgPath) + "/addons/blindtest/games/";

// The table's id is wrapped in a string so that == compares characters; two plain char pointers
// would compare addresses. An id absent from the table gets the fallback name.
std::string name_of(const char* uid) {
  for (const auto& person : demo::demo_people()) {
    if (std::string(person.uid) == uid) {
      return std::string(person.first_name) + " " + person.last_name;
    }
  }
  return "Anonyme";
}

// The result is null both for an id with no entry and for an entry without a photo, so callers can
// store it as it is.
Value photo_of(const char* uid) {
  for (const auto& look : demo::demo_looks()) {
    if (std::string(look.uid) == uid && look.photo_url != nullptr) return look.photo_url;
  }
  return nullptr;
}

Status add_upcoming(demo::DemoSeed& seed) {
  // The literal id gives the same document paths on every run.
  const std::string id = "demo-game-annees-80";
  const std::array<const char*, 4> registered = {"demo-membre", "demo-thomas-petit",
                                                 "demo-manon-durand", "demo-eva-guerin"};
  for (const char* uid : registered) {
    // Registrations are written before the game document, so an error here returns without
    // creating the game.
    RETURN_IF_ERROR(
        seed.create_missing(kGames + id + "/registrations/" + uid,
                            {{"odName", name_of(uid)},
                             {"odPhotoURL", photo_of(uid)},
                             {"registeredAt", store::time_value(seed.now() - kSecondsPerDay)}}));
  }
  // Generated at the server's start (games_domain.cpp), like a game just scheduled.
  return seed.create_missing(kGames + id,
                             {{"gameType", "blindtest"},
                              {"status", "generating"},
                              {"scheduledAt", store::time_value(seed.now() + (2 * kSecondsPerDay))},
                              {"config", Map{{"theme", "80s"},
                                             {"questionCount", 10},
                                             {"questionDurationSec", 10},
                                             {"tiebreakerIntroDurationSec", 5}}},
                              {"themeLabel", "Années 80"},
                              {"autoStartEnabled", true},
                              {"minPlayersForAutoStart", 4},
                              {"registrationCount", static_cast<std::int64_t>(registered.size())},
                              {"playerCount", 0},
                              {"entryFee", games::kDefaultEntryFee},
                              {"currentQuestionIndex", 0},
                              {"generationProgress", 0},
                              {"generationStatus", "generating"},
                              {"createdBy", "demo-admin"},
                              {"createdAt", store::time_value(seed.now() - kSecondsPerDay)},
                              {"updatedAt", store::time_value(seed.now() - kSecondsPerDay)}});
}

Status add_finished(demo::DemoSeed& seed) {
  const std::string id = "demo-game-quiz-culture";
  // The éclair count is stored below as fastestCorrect, the second ranking criterion after the
  // score.
  struct Finisher {
    const char* uid;
    std::int64_t score, eclairs, correct;
  };
  // In ranking order.
  const std::array<Finisher, 8> players = {{{"demo-eva-guerin", 900, 3, 8},
                                            {"demo-samuel-blanc", 750, 2, 7},
                                            {"demo-membre", 600, 2, 6},
                                            {"demo-thomas-petit", 550, 1, 6},
                                            {"demo-manon-durand", 400, 1, 5},
                                            {"demo-hugo-leroy", 250, 1, 4},
                                            {"demo-ines-michel", 150, 0, 4},
                                            {"demo-leo-faure", -50, 0, 1}}};
  // Eight players at the default fee of 20 make a pot of 160, of which 112 is distributed: 56, 33
  // and 23.
  const auto paid = games::podium_payouts(players.size(), games::kDefaultEntryFee);
  Map payouts;
  // The position decides the rank, the payout and the winner, so a row added or moved above must
  // keep the ranking order.
  for (std::size_t i = 0; i < players.size(); ++i) {
    const auto& p = players[i];
    // The list of payouts holds at most three amounts, so players from fourth place down get no
    // entry in the map.
    if (i < paid.size()) payouts[p.uid] = paid[i];
    // scoredThrough is 9 because questions are numbered from 0 and this game has ten; the game's
    // currentQuestionIndex below says the same.
    RETURN_IF_ERROR(seed.create_missing(kGames + id + "/players/" + p.uid,
                                        {{"displayName", name_of(p.uid)},
                                         {"photoURL", photo_of(p.uid)},
                                         {"score", p.score},
                                         {"rank", static_cast<std::int64_t>(i + 1)},
                                         {"fastestCorrect", p.eclairs},
                                         {"correctAnswers", p.correct},
                                         {"scoredThrough", 9},
                                         {"hasLeftGame", false}}));
  }
  // Every date of this game hangs on its end, three days ago: it was scheduled 600 seconds before
  // that and created four days before it, so seven days ago.
  const auto ended = seed.now() - (3 * kSecondsPerDay);
  // Written last, since the payouts are filled by the loop above and then moved into this
  // document. The winner's name and photo are copied from the first row, so they agree with the
  // player ranked 1.
  return seed.create_missing(kGames + id,
                             {{"gameType", "livequiz"},
                              {"status", "finished"},
                              {"scheduledAt", store::time_value(ended - 600)},
                              {"endedAt", store::time_value(ended)},
                              {"config", Map{{"theme", "Culture générale"},
                                             {"questionCount", 10},
                                             {"questionDurationSec", 10},
                                             {"tiebreakerIntroDurationSec", 5}}},
                              {"quizConfig", Map{{"theme", "Culture générale"},
                                                 {"questionCount", 10},
                                                 {"questionDurationSec", 10},
                                                 {"entryFee", games::kDefaultEntryFee}}},
                              {"quizTitle", "Spécial Culture générale"},
                              {"themeLabel", "Culture générale"},
                              {"quizQuestions", store::Array{}},
                              {"revealedAnswers", Map{}},
                              {"autoStartEnabled", true},
                              {"minPlayersForAutoStart", 6},
                              {"registrationCount", 9},
                              {"playerCount", static_cast<std::int64_t>(players.size())},
                              {"entryFee", games::kDefaultEntryFee},
                              {"podiumPayouts", std::move(payouts)},
                              {"winnerName", name_of(players[0].uid)},
                              {"winnerPhotoURL", photo_of(players[0].uid)},
                              {"currentQuestionIndex", 9},
                              {"createdBy", "demo-manager"},
                              {"createdAt", store::time_value(ended - (4 * kSecondsPerDay))},
                              {"updatedAt", store::time_value(ended)}});
}

// A live quiz every Friday at 12:30: the server's first start creates the coming Friday's game
// (game_autopilot.h).
Status add_weekly_quiz(demo::DemoSeed& seed) {
  // This stores a schedule beside the games rather than a game, so it carries a weekday and time
  // instead of a date, and no status.
  return seed.create_missing(
      std::string(demo::kDemoOrgPath) + "/gameSchedules/demo-quiz-vendredi",
      {{"gameType", "livequiz"},
       {"theme", "Culture générale"},
       {"questionCount", 10},
       {"weekday", 5},
       {"hour", 12},
       {"minute", 30},
       {"minPlayersForAutoStart", 6},
       {"autoStart", true},
       {"active", true},
       {"createdBy", "demo-admin"},
       {"createdAt", store::time_value(seed.now() - (14 * kSecondsPerDay))}});
}

}  // namespace

Status add_games_demo(demo::DemoSeed& seed) {
  // Either of the first two parts failing ends the seeding here, so the finished game is written
  // only after both succeed.
  RETURN_IF_ERROR(add_upcoming(seed));
  RETURN_IF_ERROR(add_weekly_quiz(seed));
  return add_finished(seed);
}

}  // namespace quorvel::domains

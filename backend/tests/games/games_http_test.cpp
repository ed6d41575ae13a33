// Live games through a real server: scheduling and generation (secrets kept, audio served), the
// lobby's fees and refunds, a whole quiz on the server's clock with the answer refusals the play
// screen reads, a tie settled by sudden death, the podium paid exactly once, a restart in the
// middle of a game, and the automatic cancellation with refunds.
#include "store/store.h"
#include "support/seeded_data.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

json timestamp(std::int64_t seconds) {
  return {{"$timestamp", {{"seconds", seconds}, {"nanoseconds", 0}}}};
}
// Asks the server to put its own time in the field. An answer that carries a client time in its
// place is refused below.
const json kServerTime = {{"$serverTimestamp", true}};
const std::string kGames = "orgs/o1/addons/blindtest/games/";

// A quiz as the engine leaves it once generated, with 2-second questions so that a whole game
// fits in a test. The answers: question i's right choice is i % 4.
std::vector<std::pair<std::string, json>> seeded_quiz(const std::string& id, int questions,
                                                      bool automatic, std::int64_t scheduled_at,
                                                      int minimum = 2) {
  // Three spares follow the normal questions, for sudden death. With 3 questions the items run
  // from 0 to 5, the first spare is 3 and its right choice is 3 % 4 = 3.
  json items = json::array();
  for (int i = 0; i < questions + 3; ++i) {
    items.push_back({{"id", "t-" + std::to_string(i)},
                     {"prompt", "Question " + std::to_string(i)},
                     {"choices", {"A", "B", "C", "D"}},
                     {"correctIndex", i % 4},
                     {"explanation", "Parce que."}});
  }
  const json config = {{"theme", "Sciences"},
                       {"questionCount", questions},
                       {"questionDurationSec", 2},
                       {"tiebreakerIntroDurationSec", 1}};
  // Two documents per quiz: the game, which members can read and which has no questions yet, and
  // the secret one, which holds the right choices.
  return {{kGames + id,
           {{"gameType", "livequiz"},
            {"status", "scheduled"},
            {"scheduledAt", timestamp(scheduled_at)},
            {"config", config},
            {"quizConfig",
             {{"theme", "Sciences"},
              {"questionCount", questions},
              {"questionDurationSec", 2},
              {"entryFee", 20}}},
            {"quizTitle", "Spécial Sciences"},
            {"quizQuestions", json::array()},
            {"revealedAnswers", json::object()},
            {"themeLabel", "Sciences"},
            {"autoStartEnabled", automatic},
            {"minPlayersForAutoStart", minimum},
            {"registrationCount", 0},
            {"playerCount", 0},
            {"entryFee", 20},
            {"currentQuestionIndex", 0}}},
          {kGames + id + "/secret/answers", {{"items", items}, {"questionCount", questions}}}};
}

// Runs a real server process on a data directory made for the test. SetUp writes the users and
// tokens but leaves the server stopped, so a test can seed its game first and then call
// start_server. From there the tests act over HTTP, with the token of the user they speak for.
class GamesHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = fresh_test_dir("games");
    // The seeded quizzes cost 20 to enter, so poor, with 5 coins, can't join. a1 and m1 hold the
    // organiser roles.
    std::vector<std::pair<std::string, json>> documents = {
        {"orgs/o1", {{"name", "Acme"}}},
        {"orgs/o1/users/a1",
         {{"displayName", "Alice Admin"}, {"role", "admin"}, {"dovoVodir", 100}}},
        {"orgs/o1/users/m1",
         {{"displayName", "Manon Leroy"}, {"role", "manager"}, {"dovoVodir", 0}}},
        {"orgs/o1/users/poor", {{"displayName", "Paul Pauvre"}, {"dovoVodir", 5}}},
    };
    for (const char* uid : {"u1", "u2", "u3", "u4"}) {
      // Players begin with 100 coins. One fee brings them to 80, which the balance checks rely on.
      documents.emplace_back(
          std::string("orgs/o1/users/") + uid,
          json{{"displayName", std::string("Joueur ") + uid}, {"dovoVodir", 100}});
    }
    seed(documents);
    // post looks tokens up by uid, so a user added above needs an entry in this list before it can
    // send a request.
    for (const char* uid : {"a1", "m1", "poor", "u1", "u2", "u3", "u4"}) {
      tokens_[uid] = mint_token(data_dir_, uid, "o1");
    }
  }

  void TearDown() override {
    // The server object goes first, then the directory it works in.
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  void seed(const SeedDocuments& documents) { seed_documents(data_dir_, documents); }

  void start_server() {
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  // Sends JSON with the user's token. A uid without a token throws from at(), while a reply that
  // isn't JSON gives a discarded value instead of an exception.
  json post(const std::string& uid, const std::string& target, const json& body) {
    auto answer = http_request(
        server_->port(), "POST", target, body.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    return json::parse(answer.body, nullptr, false);
  }
  // Functions take their arguments under a data key; what they return is read under result.
  json call(const std::string& name, const json& data, const std::string& uid) {
    return post(uid, "/functions/" + name, {{"data", data}});
  }
  static std::string code_of(const json& answer) {
    return answer.contains("error") ? answer["error"]["code"].get<std::string>() : "ok";
  }
  // Null stands for a refused read as well as for a document without data. A test that checks a
  // refusal uses post and code_of instead.
  json data_at(const std::string& path, const std::string& uid = "a1") {
    const auto answer = post(uid, "/v1/get", {{"path", path}});
    return answer.contains("document") ? answer["document"].value("data", json(nullptr))
                                       : json(nullptr);
  }
  // Waits until `done` holds for the document's data; returns the last data.
  json await(const std::string& path, const std::function<bool(const json&)>& done,
             int seconds = 30) {
    json seen = nullptr;
    // Twenty polls a second: the default of 30 s is 600 rounds, plus the time the requests take.
    // Running out of rounds is no failure here; the last data is returned and the caller's own
    // checks have to catch it.
    for (int i = 0; i < seconds * 20; ++i) {
      seen = data_at(path);
      if (done(seen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
  }
  // The data can be null, hence the is_object test before value(), which throws on anything but an
  // object. A negative question accepts whichever one is current. Changes are seen by polling, so
  // a status shorter than the 50 ms pause could be missed.
  json await_status(const std::string& game, const std::string& status, int question = -1) {
    return await(kGames + game, [&](const json& g) {
      return g.is_object() && g.value("status", "") == status &&
             (question < 0 || g.value("currentQuestionIndex", -1) == question);
    });
  }
  // -1 marks a missing field, since 0 is a real balance.
  std::int64_t balance_of(const std::string& uid) {
    return data_at("orgs/o1/users/" + uid, uid).value("dovoVodir", std::int64_t{-1});
  }

  // The play screen's answer: a set of responses/{q}_{uid} with the client's fields.
  json answer(const std::string& game, const std::string& uid, int q, int choice,
              const std::function<void(json&)>& forge = {}, const std::string& as = "") {
    // The id joins question and player, as in 0_u1, so a player has one answer document per
    // question and a second set meets the first. The marking fields have to arrive blank, null or
    // false; they are filled in by the time of the reveal.
    json data = {{"id", std::to_string(q) + "_" + uid},
                 {"questionIndex", q},
                 {"uid", uid},
                 {"answer", "A"},
                 {"answerIndex", choice},
                 {"submittedAt", kServerTime},
                 {"clientSubmittedAt", 1700000000000},
                 {"isCorrect", nullptr},
                 {"pointsAwarded", nullptr},
                 {"wasBlocked", false},
                 {"processed", false}};
    // The change is made last, on an otherwise valid answer, so a refusal can be put down to that
    // change.
    if (forge) forge(data);
    const json write = {{"op", "set"},
                        {"path", kGames + game + "/responses/" + std::to_string(q) + "_" + uid},
                        {"data", data}};
    // Giving another user here changes the token and nothing else: the path and the uid field
    // still name the first player. That is how one user tries to answer for another.
    return post(as.empty() ? uid : as, "/v1/commit", {{"writes", {write}}});
  }
  // Returns the exact number, so a test can tell a notice sent once from one sent twice.
  std::size_t notices(const std::string& uid, const std::string& type) {
    const json query = {{"collection", "orgs/o1/users/" + uid + "/notifications"},
                        {"where", {{{"field", {"type"}}, {"op", "=="}, {"value", type}}}}};
    return post(uid, "/v1/query", {{"query", query}})["documents"].size();
  }
  // Reduces a reply to one word. Only permission-denied is split further by its message; other
  // codes come back as they are. "already" is looked for before "time", and a message with neither
  // becomes not-open, which therefore also covers someone who isn't a player.
  static std::string refusal(const json& answer) {
    if (!answer.contains("error")) return "accepted";
    const std::string message = answer["error"].value("message", "");
    if (answer["error"]["code"] != "permission-denied") return answer["error"]["code"];
    if (message.find("already") != std::string::npos) return "already";
    if (message.find("time") != std::string::npos) return "time";
    return "not-open";
  }

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  // Empty until start_server. post dereferences it, so a test can't send requests before that
  // call.
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(GamesHttp, SchedulingGeneratesQuestionsKeepsAnswersSecretAndServesTheAudio) {
  start_server();
  // A valid request; the cases below change one field of it, or just the caller. The date in 2099
  // keeps the lobby from opening during the test.
  const json quiz = {{"orgId", "o1"},
                     {"scheduledAt", "2099-05-04T18:30:00.000Z"},
                     {"config", {{"theme", "Géographie"}, {"questionCount", 10}}},
                     {"autoStartEnabled", true},
                     {"minPlayers", 4}};
  struct Refused {
    const char* name;
    const char* caller;
    std::function<void(json&)> forge;
    const char* code;
  };
  const std::vector<Refused> refused = {
      {"a member", "u1", [](json&) {}, "permission-denied"},
      {"another organisation", "a1", [](json& d) { d["orgId"] = "o2"; }, "permission-denied"},
      {"a past date", "a1", [](json& d) { d["scheduledAt"] = "2020-01-01T10:00:00Z"; },
       "invalid-argument"},
      {"a date without zone", "a1", [](json& d) { d["scheduledAt"] = "2099-05-04T18:30:00"; },
       "invalid-argument"},
      {"seven questions", "a1", [](json& d) { d["config"]["questionCount"] = 7; },
       "invalid-argument"},
      {"an unknown theme", "a1", [](json& d) { d["config"]["theme"] = "Astrologie"; },
       "invalid-argument"},
      {"three players", "a1", [](json& d) { d["minPlayers"] = 3; }, "invalid-argument"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so that one change doesn't carry over to the next.
    auto data = quiz;
    c.forge(data);
    EXPECT_EQ(code_of(call("createLiveQuiz", data, c.caller)), c.code);
  }
  // A manager schedules; the retried call finds the same game.
  const auto created = call("createLiveQuiz", quiz, "m1");
  ASSERT_EQ(code_of(created), "ok") << created;
  const std::string id = created["result"]["gameId"];
  EXPECT_EQ(call("createLiveQuiz", quiz, "m1")["result"]["gameId"], id);
  // isalnum is undefined for negative values, and char may be signed, hence the cast.
  for (const char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) != 0) << id;
  // Generation may still be running when the call returns, so the test waits for this status
  // before it reads the results.
  const auto game = await_status(id, "scheduled");
  EXPECT_EQ(game["generationProgress"], 100);
  EXPECT_EQ(game["quizConfig"]["questionCount"], 10);
  EXPECT_EQ(game["quizConfig"]["theme"], "Géographie");
  EXPECT_EQ(game["minPlayersForAutoStart"], 4);
  EXPECT_EQ(game["quizQuestions"], json::array());  // nothing shown before each question opens
  EXPECT_EQ(code_of(post("u1", "/v1/get", {{"path", kGames + id + "/secret/answers"}})),
            "permission-denied");
  // Everyone is told, just after the game is scheduled.
  for (int i = 0; i < 100 && notices("u1", "blindtest_scheduled") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(notices("u1", "blindtest_scheduled"), 1U);

  // A blind test: one question document per track and spare, with an audio address that plays
  // without a token header and tells nothing of the title.
  auto blind = quiz;
  blind["config"]["theme"] = "80s";
  blind["config"]["questionCount"] = 5;
  const auto made = call("createBlindTestGame", blind, "a1");
  ASSERT_EQ(code_of(made), "ok") << made;
  const std::string blind_id = made["result"]["gameId"];
  await_status(blind_id, "scheduled");
  const auto questions =
      post("u1", "/v1/query", {{"query", {{"collection", kGames + blind_id + "/questions"}}}});
  // Five tracks and three spares.
  ASSERT_EQ(questions["documents"].size(), 8U) << questions;
  for (const auto& document : questions["documents"]) {
    const auto& question = document["data"];
    EXPECT_EQ(question["options"].size(), 4U);
    // A member has just read these documents, so neither the title nor the right option may be in
    // them.
    EXPECT_FALSE(question.contains("trackName"));
    EXPECT_FALSE(question.contains("correctOptionIndex"));
    const std::string url = question["audioUrl"];
    ASSERT_TRUE(url.starts_with("/v1/storage/o/games%2Faudio%2F")) << url;
    // Unlike post, this sends no Authorization header: the address has to be enough by itself.
    // RIFF is the tag that opens a WAV file.
    const auto audio = http_request(server_->port(), "GET", url);
    EXPECT_EQ(audio.status, 200);
    EXPECT_EQ(audio.body.substr(0, 4), "RIFF");
  }
}

TEST_F(GamesHttp, AWholeQuizFromLobbyToPodiumWithRefusalsSuddenDeathAndExactPayouts) {
  // A manual start and a date an hour ahead keep the clock from acting by itself, since a lobby
  // opens 5 minutes before its date. The organiser's calls below take the game as far as the
  // countdown.
  seed(seeded_quiz("quiz1", 3, false, now_seconds() + 3600));
  start_server();
  // Lobby: only organisers open it; joining pays, leaving refunds, joining again pays again.
  EXPECT_EQ(code_of(call("openBlindTestLobby", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "u1")),
            "permission-denied");
  // The game is still scheduled, and joining needs an open lobby.
  EXPECT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "u1")),
            "failed-precondition");
  ASSERT_EQ(code_of(call("openBlindTestLobby", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "a1")),
            "ok");
  EXPECT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "poor")),
            "failed-precondition");
  for (const char* uid : {"u1", "u1", "u2", "u3"}) {  // u1's retry pays nothing more
    ASSERT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "quiz1"}}, uid)),
              "ok");
  }
  EXPECT_EQ(code_of(call("startBlindTestGame", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "a1")), "ok")
      << "started with three";
  // Too late to leave with a refund now; u3 had left and come back before? Check the lobby path
  // on a fresh game below.
  const auto countdown = data_at(kGames + "quiz1");
  ASSERT_EQ(countdown["status"], "countdown");
  // Four successful joins but three players: u1's second call added nobody.
  EXPECT_EQ(countdown["playerCount"], 3);
  // Once the countdown runs, leaving is refused and the fee stays in the pot, so u3 remains at 80.
  EXPECT_EQ(code_of(call("leaveBlindTestGame", {{"orgId", "o1"}, {"gameId", "quiz1"}}, "u3")),
            "failed-precondition");
  EXPECT_EQ(balance_of("u1"), 80);
  EXPECT_EQ(balance_of("u3"), 80);

  // Before question 0 opens: "not open", which the screen retries.
  EXPECT_EQ(refusal(answer("quiz1", "u1", 0, 0)), "not-open");
  await_status("quiz1", "playing", 0);
  // The prompt is shown, its answer is not.
  const auto open = data_at(kGames + "quiz1", "u1");
  ASSERT_EQ(open["quizQuestions"].size(), 1U);
  EXPECT_FALSE(open["quizQuestions"][0].contains("correctIndex"));
  EXPECT_FALSE(open["revealedAnswers"].contains("0"));

  struct Forged {
    const char* name;
    std::function<void(json&)> forge;
    const char* as;
  };
  const std::vector<Forged> forged = {
      {"a score", [](json& d) { d["pointsAwarded"] = 500; }, "u3"},
      {"already correct", [](json& d) { d["isCorrect"] = true; }, "u3"},
      {"processed", [](json& d) { d["processed"] = true; }, "u3"},
      {"a client time", [](json& d) { d["submittedAt"] = timestamp(now_seconds() - 5); }, "u3"},
      {"a fifth option", [](json& d) { d["answerIndex"] = 4; }, "u3"},
      {"an extra field", [](json& d) { d["rank"] = 1; }, "u3"},
      {"for another player", [](json&) {}, "u4"},
  };
  // These refusals and the real answers after them have to fit into question 0's 2 seconds and its
  // grace. None may leave a document behind, or u3's real answer below would be refused as a
  // second one.
  for (const auto& f : forged) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(code_of(answer("quiz1", "u3", 0, 1, f.forge, f.as)), "permission-denied");
  }
  // u4 has a valid token for the same organisation but hasn't joined this game.
  EXPECT_EQ(refusal(answer("quiz1", "u4", 0, 0)), "not-open") << "not a player";
  // Answers: u1 first and right (éclair), u2 right, u3 wrong.
  ASSERT_EQ(refusal(answer("quiz1", "u1", 0, 0)), "accepted");
  // The pause puts u1's receipt time before u2's; the éclair depends on that order.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(refusal(answer("quiz1", "u2", 0, 0)), "accepted");
  ASSERT_EQ(refusal(answer("quiz1", "u3", 0, 2)), "accepted");
  // A different choice doesn't replace the first answer.
  EXPECT_EQ(refusal(answer("quiz1", "u1", 0, 1)), "already");
  EXPECT_EQ(refusal(answer("quiz1", "u1", 1, 1)), "not-open");
  // Members read only their own answers.
  EXPECT_EQ(code_of(post("u1", "/v1/get", {{"path", kGames + "quiz1/responses/0_u2"}})),
            "permission-denied");
  // The whole collection includes other players' answers, so a query over it is refused as well.
  EXPECT_EQ(
      code_of(post("u1", "/v1/query", {{"query", {{"collection", kGames + "quiz1/responses"}}}})),
      "permission-denied");
  // Scores are the server's.
  EXPECT_EQ(code_of(post("u1", "/v1/commit",
                         {{"writes",
                           {{{"op", "update"},
                             {"path", kGames + "quiz1/players/u1"},
                             {"fields", {{{"path", {"score"}}, {"value", 9999}}}}}}}})),
            "permission-denied");

  // Reveal of question 0.
  const auto revealed = await_status("quiz1", "revealing", 0);
  // The key is the question's number as text, the value its right choice.
  EXPECT_EQ(revealed["revealedAnswers"]["0"], 0);
  EXPECT_EQ(revealed["quizQuestions"][0]["correctIndex"], 0);
  EXPECT_EQ(revealed["quizQuestions"][0]["firstCorrectName"], "Joueur u1");
  const auto mine = data_at(kGames + "quiz1/responses/0_u1", "u1");
  // Right and first gives 200, against 100 for u2, who was right but second. A wrong answer costs
  // 50, so u3's score goes below zero.
  EXPECT_EQ(mine["pointsAwarded"], 200);
  EXPECT_EQ(mine["processed"], true);
  EXPECT_EQ(data_at(kGames + "quiz1/responses/0_u3", "u3")["pointsAwarded"], -50);
  EXPECT_EQ(data_at(kGames + "quiz1/players/u1")["rank"], 1);
  EXPECT_EQ(refusal(answer("quiz1", "u4", 0, 0)), "not-open");

  // Question 1 (right answer 1): u2 first, then u1: both at 300, one éclair each.
  await_status("quiz1", "playing", 1);
  // u2 gains 200 and goes from 100 to 300; u1 gains 100 and goes from 200 to 300.
  ASSERT_EQ(refusal(answer("quiz1", "u2", 1, 1)), "accepted");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(refusal(answer("quiz1", "u1", 1, 1)), "accepted");
  // Question 2: nobody answers in time; a late answer is refused for time.
  await_status("quiz1", "revealing", 2);
  // Choice 2 is right and u1 is a player, so the closed window is the one reason left to refuse.
  EXPECT_EQ(refusal(answer("quiz1", "u1", 2, 2)), "time");

  // Sudden death between u1 and u2; u3 watches and may not answer.
  const auto intro = await_status("quiz1", "tiebreaker_intro");
  // Sorted because the order in which the contenders are stored isn't part of the check.
  auto contenders = intro["tiebreakerPlayerIds"].get<std::vector<std::string>>();
  std::sort(contenders.begin(), contenders.end());
  EXPECT_EQ(contenders, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(intro["tiebreakerRound"], 1);
  const auto duel = await_status("quiz1", "tiebreaker_playing");
  // The first spare comes right after questions 0 to 2. Once open, it is the fourth published
  // question.
  const int spare = duel["tiebreakerQuestionIndex"];
  EXPECT_EQ(spare, 3);
  EXPECT_EQ(duel["quizQuestions"].size(), 4U);
  // Choice 3 is the right one. u3 is refused for not being a contender, with the same word as for
  // a question that isn't open.
  EXPECT_EQ(refusal(answer("quiz1", "u3", spare, 3)), "not-open");
  // u1 leaves the spare unanswered, so u2's right answer decides the duel.
  ASSERT_EQ(refusal(answer("quiz1", "u2", spare, spare % 4)), "accepted");

  const auto done = await_status("quiz1", "finished");
  // await_status also returns when its time runs out, so the status is asserted before the results
  // are read.
  ASSERT_EQ(done["status"], "finished") << done;
  // 3 × 20 = 60, 70 % = 42: 21, 12, 9.
  EXPECT_EQ(done["podiumPayouts"], json({{"u2", 21}, {"u1", 12}, {"u3", 9}}));
  EXPECT_EQ(done["winnerName"], "Joueur u2");
  EXPECT_EQ(done["playerCount"], 3);
  EXPECT_TRUE(done.contains("endedAt"));
  // u2 and u1 both ended the normal questions with 300 points and one éclair; the duel is what
  // separates them.
  EXPECT_EQ(data_at(kGames + "quiz1/players/u2")["rank"], 1);
  EXPECT_EQ(data_at(kGames + "quiz1/players/u1")["rank"], 2);
  EXPECT_EQ(data_at(kGames + "quiz1/players/u3")["rank"], 3);
  // 100 - 20 + 21 = 101, then 80 + 12 = 92 and 80 + 9 = 89. A prize paid twice would show here.
  EXPECT_EQ(balance_of("u2"), 101);
  EXPECT_EQ(balance_of("u1"), 92);
  EXPECT_EQ(balance_of("u3"), 89);
  // The post's id is built from the game's, so its path is known in advance. The amount is the
  // winner's share, not the pot.
  const auto post_data = data_at("orgs/o1/wallPosts/gamequiz1", "u1");
  EXPECT_EQ(post_data["type"], "quiz_win");
  EXPECT_EQ(post_data["amountWon"], 21);
  EXPECT_EQ(notices("u2", "blindtest_game_won"), 1U);
  // Third place is paid, and gets the win notice too.
  EXPECT_EQ(notices("u3", "blindtest_game_won"), 1U);
  EXPECT_EQ(notices("u1", "blindtest_game_starting"), 1U);
}

TEST_F(GamesHttp, LobbyFeesAreTakenOnceAndRefundedOnceThroughLeavingAndCancellation) {
  // Automatic start at a time already 6 minutes past with too few players: cancelled.
  seed(seeded_quiz("late", 3, true, now_seconds() + 3600, 4));
  start_server();
  ASSERT_EQ(code_of(call("openBlindTestLobby", {{"orgId", "o1"}, {"gameId", "late"}}, "a1")), "ok");
  // Both calls are doubled: a repeated join leaves the balance at 80, a repeated leave at 100. The
  // second round shows that having left once makes neither the next join free nor its refund
  // disappear.
  for (int round = 0; round < 2; ++round) {  // join, leave, and again: each coin moves once
    ASSERT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, "u1")),
              "ok");
    ASSERT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, "u1")),
              "ok");
    EXPECT_EQ(balance_of("u1"), 80);
    ASSERT_EQ(code_of(call("leaveBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, "u1")),
              "ok");
    ASSERT_EQ(code_of(call("leaveBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, "u1")),
              "ok");
    EXPECT_EQ(balance_of("u1"), 100);
  }
  // These two fees are still held when the game is cancelled, and they are what the last checks
  // expect back.
  for (const char* uid : {"u1", "u2"}) {
    ASSERT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, uid)), "ok");
  }
  EXPECT_EQ(code_of(call("startBlindTestGame", {{"orgId", "o1"}, {"gameId", "late"}}, "u1")),
            "permission-denied");
  EXPECT_EQ(data_at(kGames + "late")["playerCount"], 2);
  EXPECT_EQ(balance_of("u2"), 80);
  // The test opens the server's store itself next, so the process is stopped first.
  server_->stop(SIGTERM);
  // The server comes back after the game's time and its five minutes of grace.
  {
    // The variable doesn't hide the namespace of the same name: a name before :: is looked up
    // among namespaces and types only.
    auto store = store::open_sqlite_store({data_dir_});
    ASSERT_TRUE(store.ok());
    store::CommitRequest request;
    // The same wire form as a write sent to /v1/commit. 400 s ago is beyond the 300 s after the
    // scheduled time at which a lobby short of players is cancelled.
    request.writes.push_back(*store::decode_write(
        {{"op", "update"},
         {"path", kGames + "late"},
         {"fields", {{{"path", {"scheduledAt"}}, {"value", timestamp(now_seconds() - 400)}}}}}));
    // The commit is waited for and the store closed before the restart, so that the server finds
    // the new date.
    ASSERT_TRUE((*store)->commit_and_wait(std::move(request)).ok());
    (*store)->close();
  }
  server_->restart();
  const auto cancelled = await_status("late", "cancelled");
  ASSERT_EQ(cancelled["status"], "cancelled") << cancelled;
  EXPECT_EQ(cancelled["autoStartCancelledReason"], "not_enough_players");
  // Cancelling refunds the players without taking them off the count.
  EXPECT_EQ(cancelled["playerCount"], 2);
  EXPECT_EQ(balance_of("u1"), 100);
  EXPECT_EQ(balance_of("u2"), 100);
}

TEST_F(GamesHttp, ARestartInTheMiddleOfAGameResumesOnItsTimelineAndPaysTheWinner) {
  // With four questions of 2 s, the outage falls in question 1 and question 3 is still to come
  // after it.
  seed(seeded_quiz("restart", 4, false, now_seconds() + 3600));
  start_server();
  ASSERT_EQ(code_of(call("openBlindTestLobby", {{"orgId", "o1"}, {"gameId", "restart"}}, "a1")),
            "ok");
  for (const char* uid : {"u1", "u2"}) {
    ASSERT_EQ(code_of(call("joinBlindTestGame", {{"orgId", "o1"}, {"gameId", "restart"}}, uid)),
              "ok");
  }
  ASSERT_EQ(code_of(call("startBlindTestGame", {{"orgId", "o1"}, {"gameId", "restart"}}, "a1")),
            "ok");
  await_status("restart", "playing", 0);
  ASSERT_EQ(refusal(answer("restart", "u1", 0, 0)), "accepted");
  await_status("restart", "playing", 1);
  // The server dies during question 1 and is back a few seconds later.
  server_->stop(SIGKILL);
  // Longer than a question's 2 s, so question 1 reaches its close while no server is running.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  server_->restart();
  // It catches up with the timeline: the next questions open on time, u1's point counted once.
  await_status("restart", "playing", 3);
  ASSERT_EQ(refusal(answer("restart", "u1", 3, 3)), "accepted");
  const auto done = await_status("restart", "finished");
  ASSERT_EQ(done["status"], "finished") << done;
  // 200 for question 0 and 200 for question 3, each right and first. Marking question 0 again
  // after the restart would give more; questions 1 and 2, left unanswered, cost nothing.
  EXPECT_EQ(data_at(kGames + "restart/players/u1")["score"], 400);
  // 2 × 20 = 40, of which 70 % is 28: 14 and 8. The third share, 6, has no holder and isn't paid.
  // u2 comes second without having answered at all.
  EXPECT_EQ(done["podiumPayouts"], json({{"u1", 14}, {"u2", 8}}));
  EXPECT_EQ(balance_of("u1"), 94);
  EXPECT_EQ(balance_of("u2"), 88);
}

}  // namespace
}  // namespace quorvel::testing

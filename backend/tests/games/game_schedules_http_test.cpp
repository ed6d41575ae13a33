// Weekly games through a real server: only administrators and managers of the organisation file
// and stop a schedule; filing one creates it with its first game (marked "autopilot"), a retry
// finds both; members read the schedules of their organisation only, and no client writes them.
#include "support/seeded_data.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Each test runs its own server on a freshly seeded directory and reaches it only over HTTP, with
// one bearer token per account. Schedules are filed and stopped through the callable functions,
// while the document endpoints serve to read the outcome back and to try direct writes. The tests
// pair each answer's code with the stored documents, so a refusal must also leave the data as it
// was.
const std::string kSchedules = "orgs/o1/gameSchedules";

class GameSchedulesHttp : public ::testing::Test {
 protected:
  // Documents and tokens are put in the data directory first, and the server starts on it last.
  // The account "gone" keeps the admin role but is inactive, so the role alone must not be enough.
  // The one seeded schedule makes every later count start at 1.
  void SetUp() override {
    data_dir_ = fresh_test_dir("game-schedules");
    seed_documents(data_dir_,
                   {{"orgs/o1", {{"name", "Acme"}}},
                    {"orgs/o1/users/a1", {{"displayName", "Alice Admin"}, {"role", "admin"}}},
                    {"orgs/o1/users/m1", {{"displayName", "Manon Leroy"}, {"role", "manager"}}},
                    {"orgs/o1/users/u1", {{"displayName", "Ugo Membre"}}},
                    {"orgs/o1/users/gone",
                     {{"displayName", "Ancien Admin"}, {"role", "admin"}, {"isActive", false}}},
                    {"orgs/o2", {{"name", "Autre"}}},
                    {"orgs/o2/users/x1", {{"displayName", "Xavier Ailleurs"}, {"role", "admin"}}},
                    {kSchedules + "/seeded",
                     {{"gameType", "livequiz"},
                      {"theme", "Sciences"},
                      {"questionCount", 5},
                      {"weekday", 1},
                      {"hour", 18},
                      {"minute", 30},
                      {"minPlayersForAutoStart", 4},
                      {"autoStart", true},
                      {"active", true},
                      {"createdBy", "a1"}}}});
    // The inactive account gets a token like the others, so its refusal cannot come from a missing
    // one.
    for (const char* uid : {"a1", "m1", "u1", "gone"}) {
      tokens_[uid] = mint_token(data_dir_, uid, "o1");
    }
    // This token belongs to o2, where x1 is an administrator, which lets the tests show that the
    // role stops at the organisation's edge.
    tokens_["x1"] = mint_token(data_dir_, "x1", "o2");
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }
  void TearDown() override {
    // The server goes before the directory it works on is removed.
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  // The HTTP status is not looked at; callers judge the parsed body. A body that is not JSON gives
  // a discarded value instead of an exception, but a uid without a token throws from at().
  json post(const std::string& uid, const std::string& target, const json& body) {
    auto answer = http_request(
        server_->port(), "POST", target, body.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    return json::parse(answer.body, nullptr, false);
  }
  // Arguments travel under "data", and a successful answer carries its values under "result".
  json call(const std::string& name, const json& data, const std::string& uid) {
    return post(uid, "/functions/" + name, {{"data", data}});
  }
  // Reads as a1, so it serves paths in o1. An answer without a document gives null.
  json data_at(const std::string& path) {
    const auto answer = post("a1", "/v1/get", {{"path", path}});
    return answer.contains("document") ? answer["document"].value("data", json(nullptr))
                                       : json(nullptr);
  }
  std::size_t schedule_count() {
    return post("a1", "/v1/query", {{"query", {{"collection", kSchedules}}}})["documents"].size();
  }

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(GameSchedulesHttp, OrganisersFileAndStopWeeklyGamesOthersAreRefused) {
  // Monday 4 May 2099, 18:30 UTC.
  const json weekly = {{"orgId", "o1"},
                       {"scheduledAt", "2099-05-04T18:30:00.000Z"},
                       {"config", {{"theme", "Géographie"}, {"questionCount", 10}}},
                       {"autoStartEnabled", true},
                       {"minPlayers", 4},
                       {"weekly", true}};
  // One way to spoil a valid request: forge edits a copy of it, caller sends it, and code is the
  // error expected. Cases with an empty forge are refused for who calls, not for what is sent.
  struct Refused {
    const char* name;
    const char* caller;
    std::function<void(json&)> forge;
    const char* code;
  };
  // Organisation is checked from both sides: x1 holds an o2 token and asks for o1, while a1 holds
  // an o1 token and asks for o2.
  const std::vector<Refused> refused = {
      {"a member", "u1", [](json&) {}, "permission-denied"},
      {"a former administrator", "gone", [](json&) {}, "permission-denied"},
      {"another organisation's administrator", "x1", [](json&) {}, "permission-denied"},
      {"for another organisation", "a1", [](json& d) { d["orgId"] = "o2"; }, "permission-denied"},
      {"weekly not a flag", "a1", [](json& d) { d["weekly"] = "oui"; }, "invalid-argument"},
      {"an unknown theme", "a1", [](json& d) { d["config"]["theme"] = "Astrologie"; },
       "invalid-argument"},
      {"a past date", "a1", [](json& d) { d["scheduledAt"] = "2020-01-06T18:30:00Z"; },
       "invalid-argument"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one case's change does not reach the next.
    auto data = weekly;
    c.forge(data);
    EXPECT_EQ(error_code(call("createLiveQuiz", data, c.caller)), c.code);
  }
  // The one left is the seeded schedule.
  EXPECT_EQ(schedule_count(), 1U) << "a refused call files nothing";

  // A manager files it; the retried call finds the same schedule and game.
  const auto filed = call("createLiveQuiz", weekly, "m1");
  // Stops here on failure, since the ids read next exist only in a successful result.
  ASSERT_EQ(error_code(filed), "ok") << filed;
  const std::string schedule_id = filed["result"]["scheduleId"];
  const std::string game_id = filed["result"]["gameId"];
  // The whole result is compared, so the retry must return both ids unchanged and nothing besides.
  EXPECT_EQ(call("createLiveQuiz", weekly, "m1")["result"],
            json({{"scheduleId", schedule_id}, {"gameId", game_id}}));
  const auto schedule = data_at(kSchedules + "/" + schedule_id);
  EXPECT_EQ(schedule["gameType"], "livequiz");
  EXPECT_EQ(schedule["theme"], "Géographie");
  EXPECT_EQ(schedule["questionCount"], 10);
  // The weekly slot is derived from scheduledAt in UTC: Monday at 18:30 becomes weekday 1, hour
  // 18, minute 30.
  EXPECT_EQ(schedule["weekday"], 1);
  EXPECT_EQ(schedule["hour"], 18);
  EXPECT_EQ(schedule["minute"], 30);
  // The request's minPlayers is stored under this longer name.
  EXPECT_EQ(schedule["minPlayersForAutoStart"], 4);
  EXPECT_EQ(schedule["active"], true);
  // The request names no creator; the caller's identity supplies it.
  EXPECT_EQ(schedule["createdBy"], "m1");
  const auto game = data_at("orgs/o1/addons/blindtest/games/" + game_id);
  EXPECT_EQ(game["source"], "autopilot");
  EXPECT_EQ(game["scheduleId"], schedule_id);
  // Without the flag, a game alone, as before.
  auto once = weekly;
  once.erase("weekly");
  // A day later than the weekly game, so this request asks for a different moment as well as
  // leaving out the flag.
  once["scheduledAt"] = "2099-05-05T18:30:00.000Z";
  const auto single = call("createLiveQuiz", once, "a1");
  ASSERT_EQ(error_code(single), "ok") << single;
  EXPECT_FALSE(single["result"].contains("scheduleId"));
  EXPECT_FALSE(
      data_at("orgs/o1/addons/blindtest/games/" + single["result"]["gameId"].get<std::string>())
          .contains("source"));
  // The seeded schedule and the manager's: neither the retry nor the single game added a third.
  EXPECT_EQ(schedule_count(), 2U);

  // Stopping.
  const json stop = {{"orgId", "o1"}, {"scheduleId", schedule_id}};
  // The last two cases part a well-formed id that matches nothing, "not-found", from one with a
  // slash, which is refused as an argument because a slash separates the segments of a document
  // path.
  const std::vector<Refused> refused_stops = {
      {"a member", "u1", [](json&) {}, "permission-denied"},
      {"another organisation's administrator", "x1", [](json&) {}, "permission-denied"},
      {"for another organisation", "a1", [](json& d) { d["orgId"] = "o2"; }, "permission-denied"},
      {"an unknown schedule", "a1", [](json& d) { d["scheduleId"] = "absent"; }, "not-found"},
      {"a path for an id", "a1", [](json& d) { d["scheduleId"] = "a/b"; }, "invalid-argument"},
  };
  for (const auto& c : refused_stops) {
    SCOPED_TRACE(c.name);
    auto data = stop;
    c.forge(data);
    EXPECT_EQ(error_code(call("stopGameSchedule", data, c.caller)), c.code);
  }
  // Still active after the five refusals, so the change seen below comes from the accepted stop.
  EXPECT_EQ(data_at(kSchedules + "/" + schedule_id)["active"], true);
  // The administrator stops a schedule the manager filed, so stopping is not kept to its creator.
  ASSERT_EQ(error_code(call("stopGameSchedule", stop, "a1")), "ok");
  EXPECT_EQ(error_code(call("stopGameSchedule", stop, "a1")), "ok") << "a retry";
  // Stopping keeps the document and switches it off, recording who did it.
  const auto stopped = data_at(kSchedules + "/" + schedule_id);
  EXPECT_EQ(stopped["active"], false);
  EXPECT_EQ(stopped["stoppedBy"], "a1");
}

TEST_F(GameSchedulesHttp, MembersReadTheirOrganisationsSchedulesAndNoClientWritesThem) {
  const std::string seeded = kSchedules + "/seeded";
  const json fields = {{"gameType", "livequiz"}, {"theme", "Sport"}, {"questionCount", 5},
                       {"weekday", 3},           {"hour", 12},       {"minute", 0},
                       {"active", true},         {"createdBy", "a1"}};
  // A raw document write and the account that sends it; every one of them must be refused.
  struct Forged {
    const char* name;
    const char* caller;
    json write;
  };
  // Covers set, update and delete. The administrator and manager may file schedules through the
  // function, yet their direct writes are refused like a member's.
  const std::vector<Forged> writes = {
      {"an administrator creates one",
       "a1",
       {{"op", "set"}, {"path", kSchedules + "/forged"}, {"data", fields}}},
      {"a manager stops one by hand",
       "m1",
       {{"op", "update"}, {"path", seeded}, {"fields", {update_field({"active"}, false)}}}},
      {"a member moves one",
       "u1",
       {{"op", "update"}, {"path", seeded}, {"fields", {update_field({"hour"}, 3)}}}},
      {"an administrator deletes one", "a1", {{"op", "delete"}, {"path", seeded}}},
      {"another organisation's administrator",
       "x1",
       {{"op", "set"}, {"path", kSchedules + "/forged"}, {"data", fields}}},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    // Each write goes in a commit of its own, so the code belongs to that write alone.
    EXPECT_EQ(error_code(post(w.caller, "/v1/commit", {{"writes", {w.write}}})),
              "permission-denied");
  }
  // The forged updates would have left active false and hour 3. The count below would show a
  // created or deleted schedule.
  const auto kept = data_at(seeded);
  EXPECT_EQ(kept["active"], true);
  EXPECT_EQ(kept["hour"], 18);
  EXPECT_EQ(schedule_count(), 1U);

  // Reading: any member of the organisation, no one else.
  EXPECT_EQ(error_code(post("u1", "/v1/get", {{"path", seeded}})), "ok");
  EXPECT_EQ(post("u1", "/v1/query", {{"query", {{"collection", kSchedules}}}})["documents"].size(),
            1U);
  // An outsider's query is refused outright, not answered with an empty list.
  EXPECT_EQ(error_code(post("x1", "/v1/get", {{"path", seeded}})), "permission-denied");
  EXPECT_EQ(error_code(post("x1", "/v1/query", {{"query", {{"collection", kSchedules}}}})),
            "permission-denied");
}

}  // namespace
}  // namespace quorvel::testing

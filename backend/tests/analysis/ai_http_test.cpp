// The AI analysis through a real server: who may ask for which scope, the cache, and the
// rule-based answer whenever the model (a local stand-in here) is missing, fails, is late or
// answers out of shape. The model is sent aggregates only.
#include "analysis/model_stand_in.h"
#include "common/clock.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "store/value_codec.h"
#include "support/seeded_data.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Counts in whole days since the epoch: back to this week's Monday, then seven days more. On a
// Wednesday that is 2 + 7 = 9 days back, on a Sunday 6 + 7 = 13, so the running week is never the
// answer.
std::string last_complete_week() {
  const std::int64_t today = epoch_seconds() / 86400;
  const std::int64_t monday = rules::monday_of(rules::iso_week_of_day(today));
  return rules::iso_week_of_day(monday - 7).key();
}

// A week whose figures may be shown: 14 members against a threshold of 5, not anonymised. The
// tests lean on two of its texts: the insight's title must turn up in the prompt, and its
// suggested action becomes the first recommendation of the rule-based answer.
json published_week() {
  json categories = json::object();
  for (const char* key :
       {"charge", "collaboration", "management", "engagement", "clarteAutonomie"}) {
    categories[key] = {{"average", 3.4}, {"trend", -0.2}};
  }
  return {{"isAnonymized", false},
          {"anonymityThreshold", 5},
          {"memberCount", 14},
          {"pulseScore", 58},
          {"pulseDelta", -4},
          {"mood", {{"global", 3.4}, {"globalTrend", -0.2}, {"categories", categories}}},
          {"checkin",
           {{"rate", 71},
            {"rateTrend", -5},
            {"respondentCount", 10},
            {"absences", {{"total", 1}, {"onLeave", 1}, {"sick", 0}}}}},
          {"insights",
           {{{"type", "mood_decline"},
             {"severity", "warning"},
             {"title", "Management en baisse"},
             {"description", "Le management recule de 0,5 point."},
             {"weeksAffected", 2},
             {"suggestedActions", {"Organiser un point d'équipe pour comprendre la situation"}}}}}};
}

class AiAnalysisHttp : public ::testing::Test {
 protected:
  void start(bool with_model) {
    data_dir_ = fresh_test_dir("ai");
    const auto week = last_complete_week();
    // The scopes differ on purpose: the organisation and sales have figures, north has only an
    // anonymised document for its 3 members, and tech has no statistics at all.
    const std::vector<std::pair<std::string, json>> documents = {
        {"orgs/o1", {{"name", "Acme"}}},
        {"orgs/o1/services/sales", {{"name", "Ventes"}}},
        {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
        {"orgs/o1/services/tech", {{"name", "Tech"}}},
        {"orgs/o1/users/a1", {{"role", "admin"}, {"displayName", "Alice Martin"}}},
        {"orgs/o1/users/m1",
         {{"role", "manager"}, {"primaryServiceId", "sales"}, {"displayName", "Marc Durand"}}},
        {"orgs/o1/users/s1", {{"role", "member"}, {"primaryServiceId", "sales"}}},
        {"orgs/o1/managerStats/weekly_global_" + week, published_week()},
        {"orgs/o1/managerStats/weekly_sales_" + week, published_week()},
        {"orgs/o1/managerStats/weekly_north_" + week,
         {{"isAnonymized", true}, {"anonymityThreshold", 5}, {"memberCount", 3}}},
        {"orgs/o1/managerStats/pulse_global",
         {{"pulseScore", 58}, {"kpis", {{"healthScore", 61}, {"trend", -4}}}}},
        // The weekly close of that week is done: the hourly job leaves these documents alone.
        {"orgs/o1/statsRuns/" + week, {{"documents", 4}}},
    };
    // Documents and tokens are written to the data directory before the server process starts on
    // it.
    seed_documents(data_dir_, documents);
    for (const char* uid : {"a1", "m1", "s1"}) tokens_[uid] = mint_token(data_dir_, uid, "o1");
    if (with_model) {
      model_ = std::make_unique<ModelStandIn>();
      ::setenv("QUORVEL_AI_ENDPOINT", model_->endpoint().c_str(), 1);
      ::setenv("QUORVEL_AI_MODEL", "stand-in-model", 1);
      ::setenv("QUORVEL_AI_KEY", "sk-test-secret-key", 1);
      ::setenv("QUORVEL_AI_TIMEOUT_SECONDS", "2", 1);
    }
    log_ = data_dir_.string() + ".log";
    // The settings reach the server through the environment it is started in. They are removed
    // from the test process right after, so that a later start(false) in the same process does not
    // find a model.
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data-dir", data_dir_.string()}, log_);
    for (const char* name : {"QUORVEL_AI_ENDPOINT", "QUORVEL_AI_MODEL", "QUORVEL_AI_KEY",
                             "QUORVEL_AI_TIMEOUT_SECONDS"}) {
      ::unsetenv(name);
    }
  }

  // The server goes first, while the model it may be calling still exists and before its files are
  // removed. The log lies beside the data directory, not in it, and is removed apart.
  void TearDown() override {
    server_.reset();
    model_.reset();
    std::filesystem::remove_all(data_dir_);
    std::filesystem::remove(log_);
  }

  // A null scope asks for the whole organisation. The body is parsed without exceptions, so text
  // that is not JSON gives a discarded value instead of throwing.
  json analyse(const std::string& uid, const json& scope, bool force) {
    const auto answer = http_request(
        server_->port(), "POST", "/functions/generateAiAnalysis",
        json{{"data", {{"scopeId", scope}, {"forceRefresh", force}}}}.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    return json::parse(answer.body, nullptr, false);
  }
  // "ok" means only that no error came back: a fallback, or a result whose success is false, is
  // "ok" too, so the tests look at the result as well.
  static std::string code_of(const json& answer) {
    return answer.contains("error") ? answer["error"]["code"].get<std::string>() : "ok";
  }

  std::filesystem::path data_dir_;
  std::filesystem::path log_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ModelStandIn> model_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(AiAnalysisHttp, EveryFailureOfTheModelFallsBackToTheRules) {
  start(true);
  using Mode = ModelStandIn::Mode;
  struct Case {
    const char* name;
    Mode mode;
    bool fallback;
  };
  const std::vector<Case> cases = {
      {"valid answer", Mode::kValid, false},
      {"HTTP 500", Mode::kServerError, true},
      {"late answer", Mode::kLate, true},
      {"prose instead of JSON", Mode::kNotJson, true},
      {"JSON of another shape", Mode::kWrongShape, true},
      {"10 MB answer", Mode::kHuge, true},
      {"markup in the texts", Mode::kScript, false},
  };
  for (const auto& c : cases) {
    model_->set_mode(c.mode);
    // Forced, so that each case reaches the model instead of the answer cached by the case before.
    const auto answer = analyse("a1", nullptr, true);
    ASSERT_EQ(code_of(answer), "ok") << c.name << " " << answer.dump();
    const auto& result = answer["result"];
    EXPECT_EQ(result["success"], true) << c.name;
    EXPECT_EQ(result["fallback"], c.fallback) << c.name;
    EXPECT_EQ(result["cached"], false) << c.name;
    const auto& analysis = result["analysis"];
    // The analysis names its author: the configured model's name, or the rules' own.
    EXPECT_EQ(analysis["model"], c.fallback ? "regles-v1" : "stand-in-model") << c.name;
    EXPECT_EQ(analysis["weekId"], last_complete_week());
    EXPECT_EQ(analysis["payloadVersion"], 1);
    for (const char* field :
         {"keySignals", "dimensionAnalysis", "recommendations", "watchouts", "limitations"}) {
      EXPECT_TRUE(analysis[field].is_array()) << c.name << " " << field;
    }
    if (c.mode == Mode::kScript) {
      // Kept as text: the page shows it as such.
      EXPECT_EQ(analysis["summary"], "<img src=x onerror=alert(1)><script>alert(2)</script>");
    }
  }
  // One request per case: a failed call is not tried again.
  EXPECT_EQ(model_->requests(), static_cast<int>(cases.size()));
  // The model got figures, not people: no name, no member id, no service name.
  const auto prompt = model_->last_request();
  // Shows that the prompt does carry the figures, without which the searches below would pass on
  // an empty request.
  EXPECT_NE(prompt.find("Management en baisse"), std::string::npos);
  for (const char* secret : {"Alice", "Martin", "Marc", "a1", "m1", "s1", "Ventes", "Acme"}) {
    // The quote before the word limits the search to strings that begin with it, as a short id
    // such as a1 could occur inside other text. It also matches when the payload is JSON escaped
    // within JSON, where the quote follows a backslash.
    EXPECT_EQ(prompt.find(std::string("\"") + secret), std::string::npos) << secret;
  }
  // The key never reaches the log.
  server_.reset();
  // Read once the server is stopped, so that nothing more is written to the log.
  std::ifstream log(log_);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("sk-test-secret-key"), std::string::npos);
  // The model's name in the log proves that the search for the key did not run on an empty one.
  EXPECT_NE(text.find("stand-in-model"), std::string::npos);
}

TEST_F(AiAnalysisHttp, CachedPerScopeAndWeekUntilARefreshIsForced) {
  start(true);
  const auto first = analyse("a1", nullptr, false);
  ASSERT_EQ(code_of(first), "ok") << first.dump();
  EXPECT_EQ(first["result"]["cached"], false);
  const auto again = analyse("a1", nullptr, false);
  EXPECT_EQ(again["result"]["cached"], true);
  EXPECT_EQ(again["result"]["analysis"], first["result"]["analysis"]);
  EXPECT_EQ(model_->requests(), 1);
  // A manager's own scope is its own entry.
  EXPECT_EQ(analyse("m1", "sales", false)["result"]["cached"], false);
  EXPECT_EQ(model_->requests(), 2);
  EXPECT_EQ(analyse("a1", nullptr, true)["result"]["cached"], false);
  EXPECT_EQ(model_->requests(), 3);
  // Forcing in a loop is refused after a while, in French.
  std::string last;
  // Only the last of the twelve answers is checked, so the test does not fix the call at which the
  // refusals begin.
  for (int i = 0; i < 12; ++i) last = code_of(analyse("a1", nullptr, true));
  EXPECT_EQ(last, "resource-exhausted");
}

TEST_F(AiAnalysisHttp, ScopesAreCheckedAndBelowTheFloorNothingIsAnalysed) {
  start(false);
  struct Case {
    const char* caller;
    json scope;
    const char* expected;
  };
  const std::vector<Case> refused = {
      {"m1", nullptr, "permission-denied"},  // the whole organisation is the administrators'
      {"m1", "tech", "permission-denied"},   // outside the manager's services
      {"s1", "sales", "permission-denied"},  // members ask for no analysis
      {"a1", "global", "invalid-argument"},  // the organisation is null, not "global"
      {"a1", "../x", "invalid-argument"},   {"a1", 12, "invalid-argument"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(code_of(analyse(c.caller, c.scope, false)), c.expected) << c.caller << c.scope.dump();
  }
  // No model set: the rule-based analysis, said so.
  const auto plain = analyse("m1", "sales", false);
  // Sales has figures, so m1 gets an analysis even without a model, and the fallback is cached
  // like a model's answer.
  ASSERT_EQ(code_of(plain), "ok") << plain.dump();
  EXPECT_EQ(plain["result"]["success"], true);
  EXPECT_EQ(plain["result"]["fallback"], true);
  EXPECT_EQ(plain["result"]["analysis"]["model"], "regles-v1");
  EXPECT_EQ(plain["result"]["analysis"]["recommendations"][0]["title"],
            "Organiser un point d'équipe pour comprendre la situation");
  EXPECT_EQ(analyse("m1", "sales", false)["result"]["cached"], true);
  // Below the floor, and without figures at all: nothing to analyse.
  for (const char* scope : {"north", "tech"}) {
    // Having nothing to analyse is no error: the call succeeds, with success false and a null
    // analysis.
    const auto none = analyse("a1", scope, false);
    ASSERT_EQ(code_of(none), "ok") << none.dump();
    EXPECT_EQ(none["result"]["success"], false) << scope;
    EXPECT_TRUE(none["result"]["analysis"].is_null()) << scope;
  }
}

}  // namespace
}  // namespace quorvel::testing

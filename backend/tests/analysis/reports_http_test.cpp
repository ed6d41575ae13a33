// Reports through a real server: who may generate, read, share and delete them, the public
// password check (uniform answer, throttled, the throttle surviving a restart) and what the
// public page receives.
#include "common/clock.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "store/value_codec.h"
#include "support/seeded_data.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// The characters a drawn password may contain. I, O, 0 and 1 are absent, which leaves 24 letters
// and 8 digits.
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// The form in which a password is sent to verifyReportPassword: 64 lower-case hex digits.
std::string sha256_hex(const std::string& text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  // sodium_bin2hex also writes a terminating zero, so the buffer needs 2 · 32 + 1 = 65 characters.
  // The last one is dropped afterwards, since std::string would otherwise count it as text.
  std::string hex(crypto_hash_sha256_BYTES * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

// The complete weeks before this one, newest first.
std::vector<std::string> past_weeks(int count) {
  const std::int64_t today = epoch_seconds() / 86400;
  // Weeks are counted back from the Monday of the current week in steps of seven days, so year
  // ends need no special case. Starting at one week back leaves out the current, still incomplete
  // week.
  const std::int64_t monday = rules::monday_of(rules::iso_week_of_day(today));
  std::vector<std::string> weeks;
  for (int back = 1; back <= count; ++back) {
    weeks.push_back(rules::iso_week_of_day(monday - std::int64_t{7} * back).key());
  }
  return weeks;
}

// Each test gets its own data directory and its own server process, and talks to it over HTTP
// only. Nothing is read from the database directly, so the tests see exactly what a client would.
class ReportsHttp : public ::testing::Test {
 protected:
  // The order matters: the documents are written and the tokens minted in the data directory
  // first, and the server is started on it last.
  void SetUp() override {
    data_dir_ = fresh_test_dir("reports");
    std::vector<std::pair<std::string, json>> documents = {
        {"orgs/o1", {{"name", "Acme"}, {"logoUrl", "https://example.org/logo.png"}}},
        {"orgs/o2", {{"name", "Autre"}}},
        {"orgs/o1/services/sales", {{"name", "Ventes"}, {"parentId", nullptr}}},
        {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
        {"orgs/o1/services/tech", {{"name", "Tech"}, {"parentId", nullptr}}},
        {"orgs/o1/users/a1", {{"role", "admin"}, {"primaryServiceId", "tech"}}},
        {"orgs/o1/users/m1", {{"role", "manager"}, {"primaryServiceId", "sales"}}},
        {"orgs/o1/users/gone", {{"role", "admin"}, {"isActive", false}}},
        {"orgs/o2/users/x1", {{"role", "admin"}}},
    };
    // Ventes: six members, Nord (below Ventes): three, too few to be shown; Tech: six.
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 1; i <= 6; ++i) members.emplace_back("s" + std::to_string(i), "sales");
    for (int i = 1; i <= 3; ++i) members.emplace_back("n" + std::to_string(i), "north");
    for (int i = 1; i <= 6; ++i) members.emplace_back("t" + std::to_string(i), "tech");
    // Eight weeks cover the four of the report's window and the four it is compared with.
    const auto weeks = past_weeks(8);
    for (const auto& [uid, service] : members) {
      documents.push_back(
          {"orgs/o1/users/" + uid, {{"role", "member"}, {"primaryServiceId", service}}});
      // Index 0 is the newest week, so engagement is 4 in the four weeks of the window and 3 in
      // the four before. The workload answer stays at 1.5 in Tech and alternates between 3 and 4
      // elsewhere, so that only Tech has a lasting low category.
      for (std::size_t w = 0; w < weeks.size(); ++w) {
        // Tech's workload is heavy; everyone's mood eases a little week after week.
        const double charge = service == "tech" ? 1.5 : 3 + static_cast<double>(w % 2);
        documents.push_back({"orgs/o1/checkins/" + uid + "_" + weeks[w],
                             {{"userId", uid},
                              {"weekKey", weeks[w]},
                              {"serviceId", service},
                              {"status", "working"},
                              {"answers",
                               {{"charge", charge},
                                {"collaboration", 4},
                                {"management", 4},
                                {"engagement", w < 4 ? 4 : 3},
                                {"clarteAutonomie", 4}}}}});
      }
    }
    seed_documents(data_dir_, documents);
    // The inactive account gets a token like the others, so its refusals are permission-denied, on
    // account of its user document, and not unauthenticated.
    for (const char* uid : {"a1", "m1", "s1", "gone"})
      tokens_[uid] = mint_token(data_dir_, uid, "o1");
    // This token is for the other organisation, where x1 is an administrator.
    tokens_["x1"] = mint_token(data_dir_, "x1", "o2");
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  // The server is stopped before its data directory is removed, as it has the database open until
  // then.
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  // The answer's body; `uid` empty for a call without a token.
  json post(const std::string& target, const json& body, const std::string& uid) {
    // A uid without a minted token makes at() throw, so a mistyped caller fails the test instead
    // of being sent as an anonymous call.
    std::vector<std::string> headers{"Content-Type: application/json"};
    if (!uid.empty()) headers.push_back("Authorization: Bearer " + tokens_.at(uid));
    const auto answer = http_request(server_->port(), "POST", target, body.dump(), headers);
    // Parsing does not throw on a body that is not JSON but gives a discarded value. The HTTP
    // status is not looked at: the tests judge by the body.
    return json::parse(answer.body, nullptr, false);
  }
  // Callables take their arguments under "data" and answer with either "result" or "error".
  // Leaving out the uid makes an anonymous call, as the public page does.
  json call(const std::string& name, const json& data, const std::string& uid = {}) {
    return post("/functions/" + name, {{"data", data}}, uid);
  }
  // An answer without an error member counts as "ok". A refused password is therefore "ok" too,
  // with accepted false in its result.
  static std::string code_of(const json& answer) {
    return answer.contains("error") ? answer["error"]["code"].get<std::string>() : "ok";
  }
  std::string document_code(const std::string& op, const json& body, const std::string& uid) {
    return code_of(post("/v1/" + op, body, uid));
  }
  // Always called as the administrator of o1. The check is an EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  std::string generate() {
    const auto answer = call("generateReport", {{"orgId", "o1"}}, "a1");
    EXPECT_EQ(code_of(answer), "ok") << answer.dump();
    return answer["result"].value("reportId", "");
  }
  // Sent without a token, since the public page has no signed-in user. The password leaves the
  // client only as its SHA-256 hash.
  json verify(const std::string& report_id, const std::string& password,
              const std::string& org = "o1") {
    return call("verifyReportPassword",
                {{"orgId", org}, {"reportId", report_id}, {"passwordHash", sha256_hex(password)}});
  }

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ReportsHttp, OnlyAdministratorsGenerateOneReportPerWindow) {
  struct Case {
    const char* caller;  // "" without a token
    json data;
    const char* expected;
  };
  // Each row has a single reason to be refused. The last two show that a missing orgId is told
  // apart from a missing right, and that a call without a token is refused as unauthenticated
  // before roles come into play.
  const std::vector<Case> refused = {
      {"m1", {{"orgId", "o1"}}, "permission-denied"},
      {"s1", {{"orgId", "o1"}}, "permission-denied"},
      {"gone", {{"orgId", "o1"}}, "permission-denied"},
      {"x1", {{"orgId", "o1"}}, "permission-denied"},  // another organisation's administrator
      {"a1", {{"orgId", "o2"}}, "permission-denied"},  // an administrator for another organisation
      {"a1", json::object(), "invalid-argument"},
      {"", {{"orgId", "o1"}}, "unauthenticated"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(code_of(call("generateReport", c.data, c.caller)), c.expected)
        << c.caller << " " << c.data.dump();
  }
  const auto id = generate();
  // The id is made from the last complete week, so it stays the same for the whole of the current
  // week.
  EXPECT_EQ(id, "codir-" + past_weeks(1).front());
  // A retry (or a second press) finds the same report: one per window.
  EXPECT_EQ(generate(), id);
  // The limit is well above one, so a second report would show up in the listing.
  const auto listed = post("/v1/query",
                           {{"query",
                             {{"collection", "orgs/o1/reports"},
                              {"orderBy", {{{"field", "generatedAt"}, {"direction", "desc"}}}},
                              {"limit", 12}}}},
                           "a1");
  ASSERT_EQ(code_of(listed), "ok") << listed.dump();
  ASSERT_EQ(listed["documents"].size(), 1U) << listed.dump();

  const auto read = post("/v1/get", {{"path", "orgs/o1/reports/" + id}}, "a1");
  ASSERT_EQ(code_of(read), "ok");
  const auto& report = read["document"]["data"];
  const auto& summary = report["summary"];
  EXPECT_EQ(summary["alertsCount"], report["alerts"].size());
  EXPECT_EQ(summary["servicesCount"], report["services"].size());
  // Fifteen members with check-ins plus a1 and m1 make 17.
  EXPECT_EQ(summary["totalMembers"], 17);  // the inactive administrator is not counted
  // a1 and m1 have no check-ins, so they are not active. Nord's three are counted here although
  // its own figures are withheld: 6 + 3 + 6 = 15.
  EXPECT_EQ(summary["activeMembers"], 15);
  EXPECT_EQ(report["weeklyData"].size(), 4U);
  // Nord is below the floor: neither its figures nor its alerts are in the report.
  for (const auto& service : report["services"]) EXPECT_NE(service["serviceId"], "north");
  for (const auto& alert : report["alerts"]) EXPECT_NE(alert["serviceName"], "Nord");
  // The loop above would also pass on an empty list. Requiring an alert for Tech, whose workload
  // is always 1.5, proves that alerts were produced at all.
  bool tech_listed = false;
  for (const auto& alert : report["alerts"]) tech_listed |= alert["serviceName"] == "Tech";
  EXPECT_TRUE(tech_listed) << report["alerts"].dump();
}

TEST_F(ReportsHttp, ReportDocumentsAreAdministratorsAloneAndNeverClientWritten) {
  const auto id = generate();
  const std::string path = "orgs/o1/reports/" + id;
  const std::string share = "orgs/o1/reportShares/" + id;
  // Sharing first makes sure the share record exists, so the refusals to read it below concern the
  // right to do so and not a missing document.
  ASSERT_EQ(code_of(call("shareReport", {{"orgId", "o1"}, {"reportId", id}}, "a1")), "ok");
  struct Case {
    const char* caller;
    const char* op;
    json body;
    const char* expected;
  };
  // What a forger would like to store: a plausible title and a perfect score.
  const json forged = {{"title", "Tout va bien"}, {"summary", {{"healthScore", 100}}}};
  // All the cases run against the same report, so the order is free only as long as every write in
  // the table is refused. The permitted deletion comes after the loop for that reason.
  const std::vector<Case> cases = {
      {"a1", "get", {{"path", path}}, "ok"},
      {"m1", "get", {{"path", path}}, "permission-denied"},
      {"s1", "get", {{"path", path}}, "permission-denied"},
      {"x1", "get", {{"path", path}}, "permission-denied"},
      {"gone", "get", {{"path", path}}, "permission-denied"},
      // The password's hash is in no document a client may read, administrators included.
      {"a1", "get", {{"path", share}}, "permission-denied"},
      {"a1", "query", {{"query", {{"collection", "orgs/o1/reportShares"}}}}, "permission-denied"},
      // Nobody writes reports or their shares: they come from the callables only.
      {"a1",
       "commit",
       {{"writes", {{{"op", "set"}, {"path", "orgs/o1/reports/forged"}, {"data", forged}}}}},
       "permission-denied"},
      {"a1",
       "commit",
       {{"writes",
         {{{"op", "update"}, {"path", path}, {"fields", {{{"path", "title"}, {"value", "x"}}}}}}}},
       "permission-denied"},
      {"a1",
       "commit",
       {{"writes",
         {{{"op", "update"},
           {"path", path},
           {"fields", {{{"path", "sharePasswordHash"}, {"value", std::string(64, 'a')}}}}}}}},
       "permission-denied"},
      {"a1",
       "commit",
       {{"writes", {{{"op", "set"}, {"path", share}, {"data", {{"passwordHash", "x"}}}}}}},
       "permission-denied"},
      {"x1", "commit", {{"writes", {{{"op", "delete"}, {"path", path}}}}}, "permission-denied"},
      {"m1", "commit", {{"writes", {{{"op", "delete"}, {"path", path}}}}}, "permission-denied"},
      {"s1", "commit", {{"writes", {{{"op", "delete"}, {"path", path}}}}}, "permission-denied"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document_code(c.op, c.body, c.caller), c.expected)
        << c.caller << " " << c.body.dump();
  }
  // A manager's listing comes back empty.
  const auto listed = post("/v1/query", {{"query", {{"collection", "orgs/o1/reports"}}}}, "m1");
  // Either outcome is accepted, a refusal or an empty list, because both keep the reports from the
  // manager.
  EXPECT_TRUE(code_of(listed) != "ok" || listed["documents"].empty()) << listed.dump();
  // Sharing is an administrator's, for a report that exists.
  EXPECT_EQ(code_of(call("shareReport", {{"orgId", "o1"}, {"reportId", id}}, "m1")),
            "permission-denied");
  // An id that is well formed but unknown gives not-found, while one that could step out of the
  // collection's path is refused for its form.
  EXPECT_EQ(code_of(call("shareReport", {{"orgId", "o1"}, {"reportId", "missing"}}, "a1")),
            "not-found");
  EXPECT_EQ(code_of(call("shareReport", {{"orgId", "o1"}, {"reportId", "../x"}}, "a1")),
            "invalid-argument");
  // The administrator deletes it.
  EXPECT_EQ(document_code("commit", {{"writes", {{{"op", "delete"}, {"path", path}}}}}, "a1"),
            "ok");
  // Reading a deleted document succeeds and says that it does not exist. The default is true so
  // that an answer without the field fails the check.
  EXPECT_FALSE(post("/v1/get", {{"path", path}}, "a1")["document"].value("exists", true));
}

// The calls build on each other: share, open, refuse, share again, delete, make again. Valid
// password checks come to ten, eight of them refused, and refusals are throttled after ten in the
// next test, so further wrong guesses added here could run into that limit.
TEST_F(ReportsHttp, ThePublicPageGetsTheReportOnlyWithTheCurrentPassword) {
  const auto id = generate();
  const auto shared = call("shareReport", {{"orgId", "o1"}, {"reportId", id}}, "a1");
  ASSERT_EQ(code_of(shared), "ok") << shared.dump();
  const std::string password = shared["result"]["password"];
  ASSERT_EQ(password.size(), 6U);
  for (const char c : password) EXPECT_NE(kAlphabet.find(c), std::string_view::npos) << password;
  // The report itself tells that it is shared, never with what.
  const auto read = post("/v1/get", {{"path", "orgs/o1/reports/" + id}}, "a1");
  EXPECT_EQ(read["document"]["data"]["isShared"], true);
  EXPECT_EQ(read["document"]["data"]["orgName"], "Acme");
  // The SHA-256 hash is what verifyReportPassword accepts, so whoever read it in the report could
  // open the page without the password. The word "argon2" appears in the encoded form of a hash
  // made by that algorithm.
  EXPECT_EQ(read.dump().find(sha256_hex(password)), std::string::npos);
  EXPECT_EQ(read.dump().find("argon2"), std::string::npos);

  const auto accepted = verify(id, password);
  ASSERT_EQ(code_of(accepted), "ok") << accepted.dump();
  ASSERT_EQ(accepted["result"]["accepted"], true);
  const auto& report = accepted["result"]["report"];
  EXPECT_EQ(report["orgName"], "Acme");
  EXPECT_EQ(report["orgLogoUrl"], "https://example.org/logo.png");
  // The fields the public page receives. Together with the list below this fixes both sides:
  // nothing needed is missing, and no internal field comes along.
  for (const char* field : {"title", "periodStart", "periodEnd", "summary", "weeklyData",
                            "services", "alerts", "highlights"}) {
    EXPECT_TRUE(report.contains(field)) << field;
  }
  for (const char* field : {"sharePasswordHash", "passwordHash", "generatedBy", "isShared"}) {
    EXPECT_FALSE(report.contains(field)) << field;
  }
  EXPECT_EQ(accepted.dump().find("argon2"), std::string::npos);

  // A wrong password, an unknown report, another organisation's id and a report that was never
  // shared all get the same answer.
  const json refusal = verify(id, password == "AAAAAA" ? "BBBBBB" : "AAAAAA");
  EXPECT_EQ(refusal, json({{"result", {{"accepted", false}}}}));
  EXPECT_EQ(verify("codir-1999-W01", password), refusal);
  // The id and password are right here and only the organisation is wrong, so a match must depend
  // on all three.
  EXPECT_EQ(verify(id, password, "o2"), refusal);
  EXPECT_EQ(verify(id, password, "nowhere"), refusal);
  // Lower-case is another password: the page upper-cases what is typed.
  EXPECT_EQ(verify(id, std::string(password.size(), 'z')), refusal);

  // Malformed requests are refused before anything is looked up.
  EXPECT_EQ(code_of(call("verifyReportPassword",
                         {{"orgId", "o1"}, {"reportId", id}, {"passwordHash", password}})),
            "invalid-argument");
  // The case above sends the bare password, six characters where a SHA-256 hash in hex has 64.
  // Here the hash is well formed but the id contains a slash, which would split a document path.
  EXPECT_EQ(
      code_of(call("verifyReportPassword",
                   {{"orgId", "o1"}, {"reportId", "a/b"}, {"passwordHash", sha256_hex(password)}})),
      "invalid-argument");

  // Sharing again draws a new password; the old one stops opening the page.
  const auto reshared = call("shareReport", {{"orgId", "o1"}, {"reportId", id}}, "a1");
  const std::string fresh = reshared["result"]["password"];
  // The new password is drawn at random and could be the same as the old one, in which case the
  // old one is still right. The check is skipped then.
  if (fresh != password) EXPECT_EQ(verify(id, password), refusal);
  EXPECT_EQ(verify(id, fresh)["result"]["accepted"], true);

  // Deleted, then made again for the same weeks: the new report starts unshared.
  ASSERT_EQ(
      code_of(post("/v1/commit",
                   {{"writes", {{{"op", "delete"}, {"path", "orgs/o1/reports/" + id}}}}}, "a1")),
      "ok");
  EXPECT_EQ(verify(id, fresh), refusal);
  // Same weeks, same id. That is why the next check matters: the share belonging to the deleted
  // report must not open the new one, even with a password that was valid for this id before.
  EXPECT_EQ(generate(), id);
  EXPECT_EQ(verify(id, fresh), refusal);
}

// Ten wrong passwords are answered normally, then everything is refused, including the right
// password, other reports and calls after a restart.
TEST_F(ReportsHttp, GuessingInALoopIsThrottledAcrossARestart) {
  const auto id = generate();
  const auto shared = call("shareReport", {{"orgId", "o1"}, {"reportId", id}}, "a1");
  const std::string password = shared["result"]["password"];
  const std::string wrong = password == "AAAAAA" ? "BBBBBB" : "AAAAAA";
  int refused = 0;
  std::string last_code;
  // Attempts 1 to 10 get the usual refusal, whose code is "ok", and attempts 11 and 12 the
  // throttle's error. So refused ends at 10 and last_code holds the answer of the twelfth.
  for (int attempt = 0; attempt < 12; ++attempt) {
    const auto answer = verify(id, wrong);
    last_code = code_of(answer);
    if (last_code == "ok") ++refused;
  }
  EXPECT_EQ(refused, 10);
  EXPECT_EQ(last_code, "resource-exhausted");
  // Even the right password waits now: the guesser cannot tell when they found it.
  EXPECT_EQ(code_of(verify(id, password)), "resource-exhausted");
  // The count is kept in the database: a restart does not reset it.
  server_->stop(SIGTERM);
  // The server comes back on the same data directory. The port is asked for again on each request,
  // so the calls below reach the new process.
  server_->restart();
  EXPECT_EQ(code_of(verify(id, password)), "resource-exhausted");
  // Another report id is throttled as well, so the count is not kept for each report: trying
  // different ids gives no further guesses.
  EXPECT_EQ(code_of(verify("codir-1999-W01", wrong)), "resource-exhausted");
}

}  // namespace
}  // namespace quorvel::testing

// Flash moods through a real server: the creation form's rules, answers refused for every bad
// input and race (nothing credited, no count moved), exactly-once counting and reward, privacy
// of individual answers, and closing at the poll's time, also across a restart.
#include "support/documents.h"
#include "support/seeded_data.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace quorvel::testing {
namespace {

using functions::timestamp_value;
using nlohmann::json;
// Poll times are whole Unix seconds, so a 12-hour form expires at now + 43200.
constexpr std::int64_t kHour = 3600;

// The server runs as a separate process on the real clock, so the tests place each expiry relative
// to the current time instead of fixing one.
std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Marker a client sends where the server must put its own time. A concrete timestamp in createdAt
// or respondedAt is refused, as the forged cases below check.
const json kServerTime = {{"$serverTimestamp", true}};

// A poll as the manager's form writes it.
json poll_form(const std::string& creator, const json& services, int hours = 24) {
  // The audience type follows the list: an empty array asks the whole organisation, {"sales"} asks
  // services. Counters start at 0 because the client may not set them.
  return {{"orgId", "o1"},
          {"createdBy", creator},
          {"createdByName", "Manon Leroy"},
          {"question", "Le télétravail du vendredi vous convient-il ?"},
          {"questionType", "yes_no"},
          {"audienceType", services.empty() ? "organization" : "services"},
          {"audienceServiceIds", services},
          {"targetCount", 0},
          {"responseCount", 0},
          {"status", "active"},
          {"expiresAt", timestamp_value(now_seconds() + (hours * kHour))},
          {"createdAt", kServerTime},
          {"updatedAt", kServerTime}};
}

// A poll stored as if the backend had prepared it: six members of sales asked, counters at 0.
json stored_poll(const std::string& type, const std::string& status, std::int64_t expires_at) {
  // Seeded straight into the data directory, so it skips the creation rules and can be closed or
  // already expired. The target of 6 matches u1 to u6 from SetUp.
  return {{"orgId", "o1"},
          {"createdBy", "m1"},
          {"createdByName", "Manon Leroy"},
          {"question", "Question"},
          {"questionType", type},
          {"audienceType", "services"},
          {"audienceServiceIds", {"sales"}},
          {"targetCount", 6},
          {"responseCount", 0},
          {"yesCount", 0},
          {"noCount", 0},
          {"noOpinionCount", 0},
          {"ratingCount", 0},
          {"ratingSum", 0},
          {"isAnonymized", false},
          {"status", status},
          {"expiresAt", timestamp_value(expires_at)},
          {"createdAt", timestamp_value(now_seconds() - kHour)},
          {"updatedAt", timestamp_value(now_seconds() - kHour)}};
}

// The default service is north, the primary one of u1 to u6. Callers such as t1 and m1 must pass
// their own, or the answer would be refused for the wrong reason.
json answer_of(const std::string& uid, const json& answer, const char* service = "north") {
  json data = {{"uid", uid}, {"answer", answer}, {"respondedAt", kServerTime}};
  // A null service leaves the key out altogether instead of storing a JSON null, which is what the
  // "no service" case needs.
  if (service != nullptr) data["serviceId"] = service;
  return data;
}

// Each test gets its own data directory, filled by SetUp with an organisation and tokens. SetUp
// does not start the server: a test first seeds its polls, then calls start_server, and only then
// uses the helpers, which all go over HTTP with one member's token.
class FlashHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = fresh_test_dir("flash");
    // The service tree matters: north is a child of sales, so a poll for sales reaches the members
    // of north, while tech is separate and outside m1's scope. t1 is the only member of tech,
    // which gives a poll with an audience of one.
    std::vector<std::pair<std::string, json>> documents = {
        {"orgs/o1", {{"name", "Acme"}}},
        {"orgs/o1/services/sales", {{"name", "Ventes"}, {"parentId", nullptr}}},
        {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
        {"orgs/o1/services/tech", {{"name", "Tech"}, {"parentId", nullptr}}},
        {"orgs/o1/users/m1",
         {{"displayName", "Manon Leroy"},
          {"role", "manager"},
          {"isManager", true},
          {"serviceIds", {"sales"}},
          {"primaryServiceId", "sales"}}},
        {"orgs/o1/users/a1", {{"displayName", "Alice Admin"}, {"role", "admin"}}},
        {"orgs/o1/managerScopes/m1", {{"allServiceIds", {"sales", "north"}}}},
        {"orgs/o1/users/t1",
         {{"displayName", "Théo"}, {"serviceIds", {"tech"}}, {"primaryServiceId", "tech"}}},
    };
    // These six belong to north only, so a count of 6 for a poll sent to sales shows that child
    // services are included.
    for (int i = 1; i <= 6; ++i) {
      documents.emplace_back("orgs/o1/users/u" + std::to_string(i),
                             json{{"displayName", "Membre " + std::to_string(i)},
                                  {"serviceIds", {"north"}},
                                  {"primaryServiceId", "north"},
                                  {"dovoVodir", 0}});
    }
    seed(documents);
    // Only members who make requests get a token; call() with another uid, such as u4, throws from
    // tokens_.at.
    for (const char* uid : {"m1", "a1", "t1", "u1", "u2", "u3"}) {
      tokens_[uid] = mint_token(data_dir_, uid, "o1");
    }
  }

  void TearDown() override {
    // The server goes before its directory, so the files are not removed while it still holds
    // them.
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  void seed(const SeedDocuments& documents) { seed_documents(data_dir_, documents); }

  void start_server() {
    // call() reads the port from this object, so no request can be made before this has run.
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  std::pair<int, json> call(const std::string& name, const json& body, const std::string& uid) {
    // The uid only chooses the bearer token; whatever identity the body claims is left as the test
    // wrote it, which is how forged requests are sent.
    auto answer = http_request(
        server_->port(), "POST", "/v1/" + name, body.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    // Parsing with exceptions off turns a malformed body into a discarded value, so the failure
    // shows in the test's own checks.
    return {answer.status, json::parse(answer.body, nullptr, false)};
  }

  static std::string code_of(const json& answer) { return error_code(answer); }

  // The client's write of an answer: a plain set of responses/{uid}.
  std::string answer(const std::string& caller, const std::string& poll, const std::string& uid,
                     const json& data) {
    // Three identities can differ here: the caller's token, the uid in the path and the uid inside
    // the data. The cases "for another member" change one of them at a time. Without a
    // precondition, a second set on the same path is an attempt to overwrite.
    const json write = {{"op", "set"},
                        {"path", "orgs/o1/zerezuzors/" + poll + "/responses/" + uid},
                        {"data", data}};
    return code_of(call("commit", {{"writes", {write}}}, caller).second);
  }

  json data_at(const std::string& path, const std::string& uid) {
    // A refused read and an absent document both come back as null. Tests that must tell them
    // apart use call() and look at the code or at "exists".
    const auto [status, answer] = call("get", {{"path", path}}, uid);
    return status == 200 ? answer["document"].value("data", json(nullptr)) : json(nullptr);
  }

  // Waits until `done` holds for the document's data (null when absent); returns the last data.
  json await(const std::string& path, const std::string& uid,
             const std::function<bool(const json&)>& done) {
    json seen = nullptr;
    // At most 150 tries with 100 ms between them, about 15 seconds plus the requests. On timeout
    // the last data is returned without failing, so the caller's own expectations report what was
    // wrong.
    for (int i = 0; i < 150; ++i) {
      seen = data_at(path, uid);
      if (done(seen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
  }

  json balance_of(const std::string& uid) {
    // Read with the member's own token. A member who never earned anything may have no wallet, and
    // that counts as 0.
    const auto wallet = data_at("orgs/o1/wallets/" + uid, uid);
    return wallet.is_object() ? wallet.value("balance", json(0)) : json(0);
  }

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(FlashHttp, CreationFollowsTheFormAndTheBackendCountsTheAudience) {
  start_server();
  struct Case {
    const char* name;
    const char* caller;
    std::function<void(json&)> forge;
  };
  // Each forge spoils a fresh form that m1 could otherwise send, and changes related fields
  // together so that one rule is at stake. For example, u1 also puts its own uid in createdBy, so
  // its role is what is wrong, and the unknown service is sent by the admin so that the manager's
  // scope is not the reason.
  const std::vector<Case> refused = {
      {"a member who is not a manager", "u1", [](json& p) { p["createdBy"] = "u1"; }},
      {"in another manager's name", "m1", [](json& p) { p["createdBy"] = "a1"; }},
      {"a blank question", "m1", [](json& p) { p["question"] = "   "; }},
      {"an untrimmed question", "m1", [](json& p) { p["question"] = " Question ?"; }},
      {"201 characters", "m1", [](json& p) { p["question"] = std::string(201, 'a'); }},
      {"an unknown type", "m1", [](json& p) { p["questionType"] = "free_text"; }},
      {"services without any", "m1", [](json& p) { p["audienceType"] = "services"; }},
      {"a service outside the manager's scope", "m1",
       [](json& p) {
         p["audienceType"] = "services";
         p["audienceServiceIds"] = {"tech"};
       }},
      {"an unknown service", "a1",
       [](json& p) {
         p["createdBy"] = "a1";
         p["audienceType"] = "services";
         p["audienceServiceIds"] = {"ghost"};
       }},
      {"a counter above 0", "m1", [](json& p) { p["yesCount"] = 4; }},
      {"a target set by the client", "m1", [](json& p) { p["targetCount"] = 40; }},
      {"created closed", "m1", [](json& p) { p["status"] = "closed"; }},
      {"a 5-hour duration", "m1",
       [](json& p) { p["expiresAt"] = timestamp_value(now_seconds() + (5 * kHour)); }},
      {"the client's clock for createdAt", "m1",
       [](json& p) { p["createdAt"] = timestamp_value(now_seconds()); }},
      {"an extra field", "m1", [](json& p) { p["reward"] = 500; }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one forgery never leaks into the next.
    auto poll = poll_form("m1", json::array());
    c.forge(poll);
    const auto [status, answer] =
        call("add", {{"collection", "orgs/o1/zerezuzors"}, {"data", poll}}, c.caller);
    EXPECT_EQ(code_of(answer), "permission-denied");
  }

  // The genuine form, sent to sales: its six members are asked (the creator is not).
  for (const int hours : {12, 72}) {
    // Both 12 and 72 hours are accepted, while the 5-hour form above was refused.
    const auto [status, created] = call(
        "add", {{"collection", "orgs/o1/zerezuzors"}, {"data", poll_form("m1", {"sales"}, hours)}},
        "m1");
    ASSERT_EQ(status, 200) << created;
    const std::string path = created["path"];
    // The form carries a target of 0, so a positive one can only come from the backend's own
    // count, made after the creation has returned.
    const auto poll =
        await(path, "u1", [](const json& p) { return p.value("targetCount", 0) > 0; });
    EXPECT_EQ(poll["targetCount"], 6);
    EXPECT_EQ(poll["isAnonymized"], false);
  }
  // Each member asked is told once per poll; the member of tech is not.
  const auto created_notices = [&](const std::string& uid) {
    // Each member queries their own notifications with their own token, and the type filter leaves
    // out other kinds of notice.
    const json query = {
        {"collection", "orgs/o1/users/" + uid + "/notifications"},
        {"where", {{{"field", {"type"}}, {"op", "=="}, {"value", "zerezuzor_created"}}}}};
    return call("query", {{"query", query}}, uid).second["documents"].size();
  };
  // The notices follow the audience count, in the same trigger run.
  for (int i = 0; i < 150 && created_notices("u1") < 2U; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Two polls were created, so u1 has two notices. t1 is checked after the wait for u1, so that
  // its zero is not simply read too early.
  EXPECT_EQ(created_notices("u1"), 2U);
  EXPECT_EQ(created_notices("t1"), 0U);
}

TEST_F(FlashHttp, BadAnswersAreRefusedAndMoveNothing) {
  const std::int64_t now = now_seconds();
  // Each poll isolates one reason: "closed" still has an hour left, and "late" is still marked
  // active though its time passed a minute ago. The start-up sweep may close "late" before the
  // answer arrives; the expected code is the same either way.
  seed({{"orgs/o1/zerezuzors/yes", stored_poll("yes_no", "active", now + kHour)},
        {"orgs/o1/zerezuzors/rate", stored_poll("rating", "active", now + kHour)},
        {"orgs/o1/zerezuzors/closed", stored_poll("yes_no", "closed", now + kHour)},
        {"orgs/o1/zerezuzors/late", stored_poll("yes_no", "active", now - 60)}});
  start_server();
  struct Case {
    const char* name;
    const char* caller;
    const char* poll;
    const char* uid;
    json data;
    const char* code;
  };
  // Each row is wrong in one respect. Marks 0 and 6 lie just outside the range, and t1 and m1 send
  // their real primary service, so that the audience rule is what refuses them. A bad answer or
  // author gives permission-denied, while a poll no longer running gives failed-precondition.
  const std::vector<Case> cases = {
      {"a mark of 6", "u1", "rate", "u1", answer_of("u1", 6), "permission-denied"},
      {"a mark of 0", "u1", "rate", "u1", answer_of("u1", 0), "permission-denied"},
      {"a mark of 2.5", "u1", "rate", "u1", answer_of("u1", 2.5), "permission-denied"},
      {"yes to a rating poll", "u1", "rate", "u1", answer_of("u1", "yes"), "permission-denied"},
      {"a mark to a yes/no poll", "u1", "yes", "u1", answer_of("u1", 3), "permission-denied"},
      {"maybe", "u1", "yes", "u1", answer_of("u1", "maybe"), "permission-denied"},
      {"an unknown poll", "u1", "ghost", "u1", answer_of("u1", "yes"), "not-found"},
      {"a closed poll", "u1", "closed", "u1", answer_of("u1", "yes"), "failed-precondition"},
      {"a poll past its time", "u1", "late", "u1", answer_of("u1", "yes"), "failed-precondition"},
      {"outside the audience", "t1", "yes", "t1", answer_of("t1", "yes", "tech"),
       "permission-denied"},
      {"the poll's own creator", "m1", "yes", "m1", answer_of("m1", "yes", "sales"),
       "permission-denied"},
      {"for another member (path)", "u1", "yes", "u2", answer_of("u2", "yes"), "permission-denied"},
      {"for another member (uid)", "u1", "yes", "u1", answer_of("u2", "yes"), "permission-denied"},
      {"a service that is not the primary one", "u1", "yes", "u1", answer_of("u1", "yes", "sales"),
       "permission-denied"},
      {"no service while the profile has one", "u1", "yes", "u1", answer_of("u1", "yes", nullptr),
       "permission-denied"},
      {"the client's clock", "u1", "yes", "u1",
       json{{"uid", "u1"},
            {"answer", "yes"},
            {"serviceId", "north"},
            {"respondedAt", timestamp_value(now)}},
       "permission-denied"},
      {"a count smuggled in", "u1", "yes", "u1",
       json{{"uid", "u1"},
            {"answer", "yes"},
            {"serviceId", "north"},
            {"respondedAt", kServerTime},
            {"yesCount", 50}},
       "permission-denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(c.caller, c.poll, c.uid, c.data), c.code);
  }

  // Forged counts and closings on the poll itself, by a member or its manager.
  const std::string poll_path = "orgs/o1/zerezuzors/yes";
  for (const char* caller : {"u1", "m1"}) {
    SCOPED_TRACE(caller);
    // Three forged updates and one deletion for each of two callers. m1 created the poll, yet may
    // not close it or touch its counts either.
    for (const json& fields : {json{{{"path", "responseCount"}, {"value", 100}}},
                               json{{{"path", "yesCount"}, {"value", 3}}},
                               json{{{"path", "status"}, {"value", "closed"}}}}) {
      const json write = {{"op", "update"}, {"path", poll_path}, {"fields", fields}};
      EXPECT_EQ(code_of(call("commit", {{"writes", {write}}}, caller).second), "permission-denied");
    }
    EXPECT_EQ(
        code_of(
            call("commit", {{"writes", {{{"op", "delete"}, {"path", poll_path}}}}}, caller).second),
        "permission-denied");
  }

  // The genuine answer counts once and pays once; a second one, plain or create-only, is refused.
  EXPECT_EQ(answer("u1", "yes", "u1", answer_of("u1", "yes")), "ok");
  // The same path again with another answer is an overwrite, so an answer cannot be changed once
  // given.
  EXPECT_EQ(answer("u1", "yes", "u1", answer_of("u1", "no")), "permission-denied");
  const json again = {{"op", "set"},
                      {"path", "orgs/o1/zerezuzors/yes/responses/u1"},
                      {"data", answer_of("u1", "no")},
                      {"precondition", {{"exists", false}}}};
  // Either the answer rule or the failed precondition may refuse this one, so only the absence of
  // success is required.
  EXPECT_NE(code_of(call("commit", {{"writes", {again}}}, "u1").second), "ok");
  // Counting happens after the commit, hence the wait. One yes and no "no" show that neither the
  // refused cases nor the two later attempts were counted.
  const auto poll = await(poll_path, "u1", [](const json& p) { return p["responseCount"] == 1; });
  EXPECT_EQ(poll["yesCount"], 1);
  EXPECT_EQ(poll["noCount"], 0);
  EXPECT_EQ(poll["status"], "active");
  // The reward may land after the count, so it gets up to 20 more tries, about two seconds.
  for (int i = 0; i < 20 && balance_of("u1") != 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(balance_of("u1"), 20);
  EXPECT_EQ(balance_of("t1"), 0);
  const auto ledger =
      call("query", {{"query", {{"collection", "orgs/o1/users/u1/ledger"}}}}, "u1").second;
  // One ledger entry of 20 must match the balance of 20; a reward paid twice would show as two
  // entries or as 40.
  ASSERT_EQ(ledger["documents"].size(), 1U);
  EXPECT_EQ(ledger["documents"][0]["data"]["source"], "zerezuzor");
  EXPECT_EQ(ledger["documents"][0]["data"]["amount"], 20);
  // The other polls' counters never moved.
  for (const char* other : {"rate", "closed", "late"}) {
    // These polls received only refused answers, so a count above 0 would mean that a refusal
    // still had an effect.
    EXPECT_EQ(data_at(std::string("orgs/o1/zerezuzors/") + other, "u1")["responseCount"], 0);
  }
}

TEST_F(FlashHttp, TwoWindowsAnsweringAtOnceCountAndPayOnce) {
  seed({{"orgs/o1/zerezuzors/rate", stored_poll("rating", "active", now_seconds() + kHour)}});
  start_server();
  // Each round uses a new member, because a member can answer a poll only once.
  for (int round = 0; round < 3; ++round) {
    const std::string uid = "u" + std::to_string(round + 1);
    std::string first;
    std::string second;
    // Each thread writes its own string, and the join comes before both are read, so the results
    // need no lock.
    std::thread other([&] { second = answer(uid, "rate", uid, answer_of(uid, 2)); });
    first = answer(uid, "rate", uid, answer_of(uid, 5));
    other.join();
    // Either window may win the race, so the two codes are compared without order: exactly one is
    // accepted.
    EXPECT_EQ((std::multiset<std::string>{first, second}),
              (std::multiset<std::string>{"ok", "permission-denied"}));
  }
  const auto poll =
      await("orgs/o1/zerezuzors/rate", "u1", [](const json& p) { return p["responseCount"] == 3; });
  EXPECT_EQ(poll["ratingCount"], 3);
  const auto sum = poll["ratingSum"].get<int>();
  // Each round adds 2 or 5, so the only valid sums are 6, 9, 12 and 15. Two fives and a two give
  // 12, and (12 - 6) % 3 is 0. Counting both answers of one round would give, say, 7 + 2 + 2 = 11,
  // which fails.
  EXPECT_TRUE(sum >= 6 && sum <= 15 && (sum - 6) % 3 == 0) << sum;
  for (const char* uid : {"u1", "u2", "u3"}) {
    for (int i = 0; i < 20 && balance_of(uid) != 20; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(balance_of(uid), 20) << uid;
  }
}

TEST_F(FlashHttp, AnswersStayPrivateAndSmallAudiencesShowNoCounts) {
  seed({{"orgs/o1/zerezuzors/yes", stored_poll("yes_no", "active", now_seconds() + kHour)}});
  start_server();
  ASSERT_EQ(answer("u1", "yes", "u1", answer_of("u1", "no")), "ok");
  // Its author reads it; the manager can neither read nor list anybody's answers.
  EXPECT_EQ(data_at("orgs/o1/zerezuzors/yes/responses/u1", "u1")["answer"], "no");
  EXPECT_EQ(code_of(call("get", {{"path", "orgs/o1/zerezuzors/yes/responses/u1"}}, "m1").second),
            "permission-denied");
  EXPECT_EQ(
      code_of(call("query", {{"query", {{"collection", "orgs/o1/zerezuzors/yes/responses"}}}}, "m1")
                  .second),
      "permission-denied");
  // Having been asked the same question gives u2 no right to see u1's answer.
  EXPECT_EQ(code_of(call("get", {{"path", "orgs/o1/zerezuzors/yes/responses/u1"}}, "u2").second),
            "permission-denied");
  // A member's own missing answer reads as absent.
  const auto missing = call("get", {{"path", "orgs/o1/zerezuzors/yes/responses/u2"}}, "u2");
  // The read succeeds with "exists" false instead of failing. data_at would flatten this to null,
  // so the raw reply is checked.
  EXPECT_EQ(missing.first, 200);
  EXPECT_EQ(missing.second["document"]["exists"], false);

  // A poll for tech asks one member: below the floor, its answer counters never reach the poll.
  const auto [status, created] = call(
      "add", {{"collection", "orgs/o1/zerezuzors"}, {"data", poll_form("a1", {"tech"})}}, "a1");
  // The admin a1 creates this one because tech lies outside m1's scope.
  ASSERT_EQ(status, 200) << created;
  const std::string path = created["path"];
  auto poll = await(path, "m1", [](const json& p) { return p.value("targetCount", 0) == 1; });
  // An audience of 1 is anonymized, while the audience of 6 in the creation test was not.
  EXPECT_EQ(poll["isAnonymized"], true);
  ASSERT_EQ(answer("t1", created["id"], "t1", answer_of("t1", "yes", "tech")), "ok");
  poll = await(path, "m1", [](const json& p) { return p.value("responseCount", 0) == 1; });
  // Each counter must be absent or null. Even a 0 would fail: with one answer, a zero beside the
  // others would tell what t1 chose.
  for (const char* counter : {"yesCount", "noCount", "noOpinionCount", "ratingCount", "ratingSum"})
    EXPECT_FALSE(poll.contains(counter) && !poll[counter].is_null()) << counter;
  // The separate tally is refused to the manager and also to the admin who created the poll.
  EXPECT_EQ(code_of(call("get", {{"path", path + "/tally/counts"}}, "m1").second),
            "permission-denied");
  EXPECT_EQ(code_of(call("get", {{"path", path + "/tally/counts"}}, "a1").second),
            "permission-denied");
}

TEST_F(FlashHttp, PollsCloseAtTheirTimeAndOnStartUpWhenLate) {
  const std::int64_t now = now_seconds();
  // The three polls cover an end within seconds, one far off and one already past. The 4 seconds
  // run from before the seeding, so the checks that need "soon" still open come early in the test.
  seed({{"orgs/o1/zerezuzors/soon", stored_poll("yes_no", "active", now + 4)},
        {"orgs/o1/zerezuzors/later", stored_poll("yes_no", "active", now + kHour)},
        {"orgs/o1/zerezuzors/missed", stored_poll("yes_no", "active", now - kHour)}});
  start_server();
  // Closed at start-up: the server was down when its time came.
  EXPECT_EQ(await("orgs/o1/zerezuzors/missed", "u1",
                  [](const json& p) { return p["status"] == "closed"; })["status"],
            "closed");
  EXPECT_EQ(data_at("orgs/o1/zerezuzors/soon", "u1")["status"], "active");
  EXPECT_EQ(answer("u1", "soon", "u1", answer_of("u1", "yes")), "ok");
  // Closed at its time, by the task the start-up sweep scheduled; the closing survives a restart
  // in between.
  server_->stop(SIGKILL);
  server_->restart();
  const auto soon =
      await("orgs/o1/zerezuzors/soon", "u1", [](const json& p) { return p["status"] == "closed"; });
  EXPECT_EQ(soon["status"], "closed");
  // The poll must not close early: the closing may only be seen from now + 4 on.
  EXPECT_GE(now_seconds(), now + 4);
  EXPECT_EQ(soon["responseCount"], 1);
  // u2 was asked and has not answered, so the closed poll is the only reason for this refusal.
  EXPECT_EQ(answer("u2", "soon", "u2", answer_of("u2", "yes")), "failed-precondition");
  EXPECT_EQ(data_at("orgs/o1/zerezuzors/later", "u1")["status"], "active");

  // An operator brings the other poll's end forward: it closes then, while the server runs.
  const std::string command = std::string(QUORVEL_SERVER_BINARY) +
                              " admin flash end --org o1 --poll later --in 2 --data-dir '" +
                              data_dir_.string() + "' > /dev/null";
  // The command is a second process working on the same data directory while the server runs.
  // Without it "later" would have nearly an hour left, far beyond the 15 seconds await allows.
  ASSERT_EQ(std::system(command.c_str()), 0);  // NOLINT(cert-env33-c, concurrency-mt-unsafe)
  const auto later = await("orgs/o1/zerezuzors/later", "u1",
                           [](const json& p) { return p["status"] == "closed"; });
  EXPECT_EQ(later["status"], "closed");
}

}  // namespace
}  // namespace quorvel::testing

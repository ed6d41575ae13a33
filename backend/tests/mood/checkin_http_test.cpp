// Check-ins through a real server: racing submissions, forged documents, and the reward surviving
// a crash between the check-in's commit and its trigger.
#include "rules/iso_week.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"
#include "support/server_process.h"
#include "support/test_values.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>
#include <unistd.h>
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

// The ISO week and its start are kept together so that every week field of a check-in comes from
// the same value.
struct Week {
  rules::IsoWeek iso;
  std::int64_t start = 0;  // seconds, Monday 00:00 UTC
};

// Dividing by kDay turns seconds into a day number, and monday_of gives a day number back, so each
// moment of a week leads to the same result. Wednesday 19 February 2025 at noon gives 2025-W08,
// starting on Monday 17 February at 00:00 UTC.
Week week_of(std::int64_t seconds) {
  const auto iso = rules::iso_week_of_day(seconds / kDay);
  return {iso, rules::monday_of(iso) * kDay};
}

// A check-in of the member for the week, as the web client writes it.
json checkin(const std::string& uid, const std::string& status, const Week& week) {
  // The id joins the uid and the week key, as in u1_2025-W08, so a member has a single possible
  // document per week. Creating it only when absent is then enough to prevent a second check-in.
  json data = {{"id", uid + "_" + week.iso.key()},
               {"orgId", "o1"},
               {"userId", uid},
               {"weekKey", week.iso.key()},
               {"year", week.iso.year},
               {"week", week.iso.week},
               {"weekStart", timestamp_value(week.start)},
               {"submittedAt", {{"$serverTimestamp", true}}},
               {"status", status},
               {"serviceId", "s1"},
               {"teamId", "t1"},
               {"version", 1}};
  // Only a working check-in carries answers and a score. The score is their mean: (5 + 4 + 4 + 3 +
  // 4) / 5 = 4. Change an answer and the score must follow, or the server refuses the document.
  if (status == "working") {
    data["answers"] = {{"charge", 5},
                       {"collaboration", 4},
                       {"management", 4},
                       {"engagement", 3},
                       {"clarteAutonomie", 4}};
    data["score"] = 4;
  }
  return data;
}

class CheckinHttp : public ::testing::Test {
 protected:
  // The documents are seeded before any server runs. The server is left for each test to start,
  // because some first add documents or set an environment variable. User u1 starts with dovoVodir
  // at 0, which the reward checks later compare with the wallet.
  void SetUp() override {
    data_dir_ = fresh_test_dir("checkin");
    seed_documents(
        data_dir_,
        {{"orgs/o1", {{"name", "Acme"}}},
         {"orgs/o1/users/u1",
          {{"pseudo", "Marie"}, {"primaryServiceId", "s1"}, {"teamId", "t1"}, {"dovoVodir", 0}}},
         {"orgs/o1/users/u2", {{"pseudo", "Zoé"}, {"primaryServiceId", "s1"}, {"teamId", "t1"}}}});
    token_u1_ = mint_token(data_dir_, "u1", "o1");
    token_u2_ = mint_token(data_dir_, "u2", "o1");
    // The real current week is needed because the server refuses a check-in for a past week.
    week_ = week_of(static_cast<std::int64_t>(std::time(nullptr)));
  }

  // The server goes first, as it may still be writing to the folder being removed.
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  void start_server() {
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  // Returns the HTTP status and the parsed body. Parsing is told not to throw, so a body that is
  // not JSON gives a discarded value and the test fails on its expectations instead of on an
  // exception.
  std::pair<int, json> call(const std::string& name, const json& body, const std::string& token) {
    auto answer =
        http_request(server_->port(), "POST", "/v1/" + name, body.dump(),
                     {"Content-Type: application/json", "Authorization: Bearer " + token});
    return {answer.status, json::parse(answer.body, nullptr, false)};
  }

  static std::string code_of(const json& answer) { return error_code(answer); }

  // The exists: false precondition turns the set into a create: if the document is already there,
  // the commit is refused instead of overwriting it.
  static json create(const std::string& path, const json& data) {
    return {{"op", "set"}, {"path", path}, {"data", data}, {"precondition", {{"exists", false}}}};
  }

  // The web client's transaction: read the week's document, create it only if absent, run again
  // on a conflict. Returns "created", "already" or the error code.
  std::string submit(const std::string& token, const json& data) {
    const std::string path = "orgs/o1/checkins/" + data["id"].get<std::string>();
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto [begun, transaction] = call("beginTransaction", json::object(), token);
      if (begun != 200) return code_of(transaction);
      const auto id = transaction["transaction"];
      // Reading inside the transaction ties the commit to what was seen here, so a check-in
      // created by someone else in between leads to a conflict.
      const auto [read, current] = call("get", {{"path", path}, {"transaction", id}}, token);
      if (read != 200) return code_of(current);
      if (current["document"]["exists"] == true) {
        // Nothing will be written, so the transaction is ended here rather than left open on the
        // server.
        call("rollback", {{"transaction", id}}, token);
        return "already";
      }
      const auto [status, answer] =
          call("commit", {{"writes", {create(path, data)}}, {"transaction", id}}, token);
      if (status == 200) return "created";
      // Only a conflict is worth another attempt, and it needs a new transaction and a new read.
      // Any other code is final and goes back to the caller. Five conflicts in a row end in
      // "aborted".
      if (code_of(answer) != "aborted") return code_of(answer);
    }
    return "aborted";
  }

  // A refused read and a document without data both give null, so callers check for an object
  // before looking inside.
  json data_at(const std::string& path, const std::string& token) {
    const auto [status, answer] = call("get", {{"path", path}}, token);
    return status == 200 ? answer["document"].value("data", json(nullptr)) : json(nullptr);
  }

  // Waits for the wallet to reach `balance`; returns the last balance seen.
  json await_balance(std::int64_t balance) {
    json seen = nullptr;
    // The reward is paid after the commit has been answered, so the wallet is polled, for up to
    // 100 × 100 ms = 10 s. Until the first credit there may be no wallet, and the balance seen is
    // then null. On a timeout the last value is returned, for the caller's expectation to show.
    for (int i = 0; i < 100; ++i) {
      const auto wallet = data_at("orgs/o1/wallets/u1", token_u1_);
      seen = wallet.is_object() ? wallet.value("balance", json(nullptr)) : json(nullptr);
      if (seen == balance) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
  }

  std::vector<json> ledger() {
    const auto [status, answer] =
        call("query", {{"query", {{"collection", "orgs/o1/users/u1/ledger"}}}}, token_u1_);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // here and the function goes on.
    EXPECT_EQ(status, 200);
    std::vector<json> entries;
    for (const auto& document : answer["documents"]) entries.push_back(document["data"]);
    return entries;
  }

  // Checks the state after one working check-in's reward.
  void expect_paid_once() {
    // The wait has to come first: the checks after it read once, without polling, and rely on the
    // credit having been made.
    EXPECT_EQ(await_balance(80), 80);
    EXPECT_EQ(data_at("orgs/o1/users/u1", token_u1_)["dovoVodir"], 80);
    const auto entries = ledger();
    // A second credit would show here as a second entry. The check is fatal because the lines
    // below index the first entry.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0]["type"], "earn");
    EXPECT_EQ(entries[0]["source"], "checkin");
    EXPECT_EQ(entries[0]["amount"], 80);
    const auto pending = data_at("orgs/o1/wallets/u1", token_u1_)["pendingCelebration"];
    EXPECT_EQ(pending["amount"], 80);
    EXPECT_EQ(pending["sources"], json({"checkin"}));
  }

  std::filesystem::path data_dir_;
  std::string token_u1_;
  std::string token_u2_;
  Week week_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(CheckinHttp, RacingSubmissionsMakeOneCheckinAndOneCredit) {
  start_server();
  const auto data = checkin("u1", "working", week_);
  std::string first;
  std::string second;
  // Both threads send the same document for the same member. The result in second may be read only
  // after the join.
  std::thread other([&] { second = submit(token_u1_, data); });
  first = submit(token_u1_, data);
  other.join();
  std::multiset<std::string> outcomes{first, second};
  // Either thread may win, so the outcomes are compared without regard to order. A multiset also
  // keeps duplicates, so two "created" results would not pass for one.
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"already", "created"}));
  // A retry after a lost answer is refused by the create precondition as well.
  const auto [status, answer] = call(
      "commit", {{"writes", {create("orgs/o1/checkins/" + data["id"].get<std::string>(), data)}}},
      token_u1_);
  EXPECT_EQ(code_of(answer), "already-exists");
  expect_paid_once();
}

TEST_F(CheckinHttp, ForgedCheckinsAreRefusedAndEarnNothing) {
  start_server();
  // Going back 30 days from a Monday, four weeks and two days, lands on a Saturday, so the result
  // is an earlier week whatever today is.
  const Week last_month = week_of(week_.start - (30 * kDay));
  // Forge edits a valid check-in in place. A non-empty id changes only the path written to, so the
  // document's own id field then disagrees with it.
  struct Case {
    const char* name;
    std::function<void(json&)> forge;
    std::string id;  // empty: the document's own id
  };
  // Each case breaks one rule and keeps the rest of the document consistent where it can, so that
  // a refusal points to that rule and not to a side effect of the edit.
  const std::vector<Case> cases = {
      {"id of another member", [](json&) {}, "u2_" + week_.iso.key()},
      {"userId of another member", [](json& d) { d["userId"] = "u2"; }, ""},
      {"score that is not the mean", [](json& d) { d["score"] = 4.2; }, ""},
      {"answer above 5",
       [](json& d) {
         // The score follows the new answer, (6 + 4 + 4 + 3 + 4) / 5 = 4.2, which leaves the range
         // as the only fault.
         d["answers"]["charge"] = 6;
         d["score"] = 4.2;
       },
       ""},
      {"answer that is not whole",
       [](json& d) {
         // Here the mean is 19.5 / 5 = 3.9, so the score is right and only the fraction in the
         // answer is wrong.
         d["answers"]["charge"] = 4.5;
         d["score"] = 3.9;
       },
       ""},
      {"four answers",
       [](json& d) {
         // The four answers left add up to 5 + 4 + 4 + 3 = 16, with a mean of 4, so the score
         // still fits and only the missing answer can be the reason.
         d["answers"].erase("clarteAutonomie");
         d["score"] = 4;
       },
       ""},
      {"past week", [&](json& d) { d = checkin("u1", "working", last_month); }, ""},
      {"year out of step", [](json& d) { d["year"] = d["year"].get<int>() - 1; }, ""},
      {"week start a day late",
       [&](json& d) { d["weekStart"] = timestamp_value(week_.start + kDay); }, ""},
      {"unknown status",
       [](json& d) {
         // Answers and score are dropped because only a working check-in has them; the status is
         // then all that is wrong.
         d["status"] = "holiday";
         d.erase("answers");
         d.erase("score");
       },
       ""},
      {"absence with answers", [](json& d) { d["status"] = "sick"; }, ""},
      {"client clock", [&](json& d) { d["submittedAt"] = timestamp_value(week_.start); }, ""},
      {"balance smuggled in", [](json& d) { d["dovoVodir"] = 1000; }, ""},
      {"service of another team", [](json& d) { d["serviceId"] = "s2"; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh valid document, so one forgery does not carry over into the
    // next.
    auto data = checkin("u1", "working", week_);
    c.forge(data);
    const std::string id = c.id.empty() ? data["id"].get<std::string>() : c.id;
    const auto [status, answer] =
        call("commit", {{"writes", {create("orgs/o1/checkins/" + id, data)}}}, token_u1_);
    EXPECT_EQ(status, 403);
    EXPECT_EQ(code_of(answer), "permission-denied");
  }

  // The genuine check-in still goes through once, and then cannot be edited or removed.
  const auto data = checkin("u1", "working", week_);
  const std::string path = "orgs/o1/checkins/" + data["id"].get<std::string>();
  // Getting "created" and not "already" also shows that no forged commit above left a document at
  // this path.
  EXPECT_EQ(submit(token_u1_, data), "created");
  const json edit = {
      {"op", "update"}, {"path", path}, {"fields", {{{"path", "score"}, {"value", 5}}}}};
  const json remove = {{"op", "delete"}, {"path", path}};
  // Both writes come from the check-in's own author, so they are refused because it is final, not
  // because of who asks.
  for (const auto& write : {edit, remove}) {
    EXPECT_EQ(code_of(call("commit", {{"writes", {write}}}, token_u1_).second),
              "permission-denied");
  }
  // User u2 shares the organisation, service and team of u1 and still may not read the check-in.
  EXPECT_EQ(code_of(call("get", {{"path", path}}, token_u2_).second), "permission-denied");
  expect_paid_once();
}

TEST_F(CheckinHttp, OwnershipComparesTheWholeUid) {
  // Uids may hold '_': member u1 must not reach the check-ins of member u1_x.
  const std::string key = week_.iso.key();
  // This id begins with "u1_", so a test that only compared the start of the id with the caller's
  // uid would let u1 in.
  const std::string theirs = "orgs/o1/checkins/u1_x_" + key;
  auto data = checkin("u1_x", "working", week_);
  // Seeding does not go through a commit on the server, so a fixed time takes the place of the
  // $serverTimestamp marker.
  data["submittedAt"] = timestamp_value(week_.start);
  seed_documents(data_dir_, {{theirs, data}});
  start_server();
  const auto token_x = mint_token(data_dir_, "u1_x", "o1");

  struct Case {
    const char* name;
    // The token is held by reference, so it must outlive the table; the fixture's member and the
    // local token_x both do.
    const std::string& token;
    std::string id;
    std::string code;
  };
  // Reading one's own missing check-in has to succeed, because the client's transaction reads the
  // document before creating it. The two malformed ids are refused although they start with the
  // caller's uid.
  const std::vector<Case> reads = {
      {"another member's check-in, the caller's uid a prefix of theirs", token_u1_, "u1_x_" + key,
       "permission-denied"},
      {"week key followed by more", token_u1_, "u1_" + key + "_x", "permission-denied"},
      {"no week key", token_u1_, "u1_", "permission-denied"},
      {"own missing check-in", token_u1_, "u1_" + key, "ok"},
      {"own check-in, uid holding '_'", token_x, "u1_x_" + key, "ok"},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_of(call("get", {{"path", "orgs/o1/checkins/" + c.id}}, c.token).second), c.code);
    // The same rule must hold for live listeners, so each id is also tried over a WebSocket.
    WsClient live(server_->port());
    live.send({{"type", "auth"}, {"token", c.token}});
    live.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/o1/checkins/" + c.id}});
    // The reply to the authentication is skipped; the first message of another type is taken as
    // the answer to the listen request.
    const auto answer =
        live.receive_until([](const json& m) { return m.value("type", "") != "auth"; });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value("type", ""), c.code == "ok" ? "snapshot" : "error") << *answer;
  }

  // Nor may u1 create a check-in under the id of a member whose uid starts with u1_.
  auto forged = checkin("u1", "working", week_);
  // The fields agree with each other: "u1" + "_" + "y_2025-W08" is also the id "u1_y_2025-W08".
  // Joining userId and weekKey is therefore not enough to detect it; the week key itself has to be
  // well formed.
  forged["id"] = "u1_y_" + key;
  forged["weekKey"] = "y_" + key;
  EXPECT_EQ(code_of(call("commit", {{"writes", {create("orgs/o1/checkins/u1_y_" + key, forged)}}},
                         token_u1_)
                        .second),
            "permission-denied");
}

TEST_F(CheckinHttp, AwayCheckinEarnsTwenty) {
  start_server();
  // A check-in on leave has no answers or score, and it earns 20 where a working one earns 80.
  EXPECT_EQ(submit(token_u1_, checkin("u1", "on_leave", week_)), "created");
  EXPECT_EQ(await_balance(20), 20);
  EXPECT_EQ(ledger().size(), 1U);
}

TEST_F(CheckinHttp, CreditSurvivesACrashBeforeTheTrigger) {
  // Hold the reward back so that the server dies between the commit and the trigger.
  ::setenv("QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS", "10000", 1);  // NOLINT(concurrency-mt-unsafe)
  // The server takes its environment when it starts, so the variable is set before this call. It
  // is removed right after, so that the restart below pays without the delay.
  start_server();
  ::unsetenv("QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS");  // NOLINT(concurrency-mt-unsafe)
  EXPECT_EQ(submit(token_u1_, checkin("u1", "working", week_)), "created");
  // SIGKILL cannot be caught, so the server gets no chance to finish the reward or tidy up.
  server_->stop(SIGKILL);

  {
    // The acknowledged check-in is on disk with its pending reward, and nothing was paid yet.
    auto store = store::open_sqlite_store({data_dir_});
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE((*store)->get("orgs/o1/checkins/u1_" + week_.iso.key())->exists);
    EXPECT_FALSE((*store)->get("orgs/o1/wallets/u1")->exists);
    // The waiting reward is stored as an event, which is what lets the next server pay it. Exactly
    // one is expected for one check-in.
    const auto events = (*store)->pending_events(10);
    ASSERT_TRUE(events.ok());
    ASSERT_EQ(events->size(), 1U);
    EXPECT_EQ((*events)[0].handler, "mood.checkin-reward");
    (*store)->close();
  }

  // The store opened above is closed by now, so the server has the folder to itself. It finds the
  // event and pays, and the check below waits for that.
  server_->restart();
  expect_paid_once();
}

}  // namespace
}  // namespace quorvel::testing

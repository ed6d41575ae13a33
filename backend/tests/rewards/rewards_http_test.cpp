// Wallets, ledgers and leaderboards through a real server: what members may read and write, the
// administrators' adjustments, and the leaderboard following coin movements live.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/server_process.h"
#include "support/test_values.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <ctime>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Placed in a write where the time should be filled in by the server instead of the client.
const json kServerTime = {{"$serverTimestamp", true}};

// Reduces an answer to one word the tables can compare. It looks only at the error, so "ok" says
// the request was accepted and nothing about what came back. An error without a code gives an
// empty string, which matches no expected code.
std::string code_of(const json& answer) {
  if (!answer.is_object()) return "not json";
  return answer.contains("error") ? answer["error"].value("code", "") : "ok";
}

// Each name becomes a path of one element, so this reaches top-level fields only; a nested object
// is passed as the whole new value of its field.
json update(const std::string& path, const json& fields) {
  json entries = json::array();
  for (const auto& [name, value] : fields.items()) {
    entries.push_back({{"path", json::array({name})}, {"value", value}});
  }
  return {{"op", "update"}, {"path", path}, {"fields", entries}};
}

// Carries the whole document, unlike update, which names the fields it changes.
json set(const std::string& path, const json& data) {
  return {{"op", "set"}, {"path", path}, {"data", data}};
}

// A working check-in of the member for the current week, as the web client writes it.
json checkin_write(const std::string& uid) {
  // Dividing seconds by the length of a day gives whole days since the epoch in UTC, the unit that
  // iso_week_of_day takes and that monday_of gives back before it is multiplied into seconds
  // again.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const auto week = rules::iso_week_of_day(now / kDay);
  const std::string id = uid + "_" + week.key();
  // The id joins the member and the week, and the precondition demands that no such document
  // exists, so a member can commit this only once a week. The score of 4 agrees with five answers
  // of 4.
  return {{"op", "set"},
          {"path", "orgs/acme/checkins/" + id},
          {"precondition", {{"exists", false}}},
          {"data",
           {{"id", id},
            {"orgId", "acme"},
            {"userId", uid},
            {"weekKey", week.key()},
            {"year", week.year},
            {"week", week.week},
            {"weekStart",
             {{"$timestamp", {{"seconds", rules::monday_of(week) * kDay}, {"nanoseconds", 0}}}}},
            {"submittedAt", kServerTime},
            {"status", "working"},
            {"serviceId", "tech"},
            {"version", 1},
            {"answers",
             {{"charge", 4},
              {"collaboration", 4},
              {"management", 4},
              {"engagement", 4},
              {"clarteAutonomie", 4}}},
            {"score", 4}}}};
}

// Drives a real server process over HTTP and a WebSocket, with members of two organisations acting
// under their own tokens. SetUp creates the people with the admin command, stops the server,
// writes reward documents straight into its store, restarts it and then mints the tokens. The
// tests send requests through post and its wrappers, so a refusal comes back as an error code in
// the answer. Wallets are filled during a test, by adjustments or check-ins, because SetUp seeds
// none.
class RewardsHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = server_.data_dir();
    // Organisations come first, then the service, then the members: each step names something the
    // previous one created.
    for (const char* org : {"acme", "beta"}) {
      ASSERT_EQ(run_admin(dir, {"org", "create", "--id", org, "--name", org}).exit_code, 0);
    }
    ASSERT_EQ(run_admin(dir, {"service", "add", "--org", "acme", "--id", "tech", "--name", "Tech"})
                  .exit_code,
              0);
    // Two administrators are needed: ada shows what the role allows inside acme, mallory that the
    // same role gives nothing outside her own organisation.
    for (const auto& [org, uid, role] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"acme", "lea", "member"},
             {"acme", "hugo", "member"},
             {"acme", "ada", "admin"},
             {"beta", "mallory", "admin"}}) {
      std::vector<std::string> args = {
          "member",       "add", "--org",   org,
          "--uid",        uid,   "--email", std::string(uid).append("@").append(org).append(".fr"),
          "--first-name", uid,   "--role",  role};
      // The service "tech" was added to acme only, so the member of beta is created without one.
      if (org == "acme") {
        for (const char* arg : {"--primary-service", "tech", "--service", "tech"})
          args.emplace_back(arg);
      }
      const auto added = run_admin(dir, args);
      ASSERT_EQ(added.exit_code, 0) << added.err;
    }
    // Ledger entries and leaderboards are the server's to write: put some in while it is down.
    server_.stop(SIGTERM);
    {
      // Opening the store directly goes round the server's access rules, which refuse these writes
      // to members. The server is stopped beforehand because both use the same data directory, and
      // the store is closed before the restart.
      auto store = store::open_sqlite_store({dir});
      ASSERT_TRUE(store.ok());
      functions::Documents documents(**store);
      ASSERT_TRUE(
          documents
              .commit(json::array(
                  {set(kLedger + "e1", {{"type", "earn"},
                                        {"source", "checkin"},
                                        {"amount", 80},
                                        // January 2025: outside this month's ranking
                                        {"createdAt", functions::timestamp_value(1736899200)}}),
                   set("orgs/acme/leaderboards/monthly_2025-01",
                       {{"individual", json::array()}, {"teams", json::array()}}),
                   set("orgs/acme/leaderboards/monthly_2025-01/scores/lea",
                       {{"activityScore", 80}}),
                   set("orgs/acme/rewardRuns/weekly_2025-W01", {{"amount", 10}}),
                   functions::update_write("orgs/acme/users/lea",
                                           {{"photoURL", "https://cdn.example/lea.png"}})}))
              .ok());
      (*store)->close();
    }
    server_.restart();
    for (const auto& [uid, org] : std::vector<std::pair<std::string, std::string>>{
             {"lea", "acme"}, {"hugo", "acme"}, {"ada", "acme"}, {"mallory", "beta"}}) {
      tokens_[uid] = mint_token(dir, uid, org);
    }
  }

  json post(const std::string& who, const std::string& target, const json& body) {
    // A uid for which SetUp minted no token makes at throw, so a misspelt name fails the test
    // instead of sending an anonymous request.
    return post_json(server_.port(), target, body, tokens_.at(who));
  }
  json commit(const std::string& who, const json& writes) {
    return post(who, "/v1/commit", {{"writes", writes}});
  }
  json get(const std::string& who, const std::string& path) {
    return post(who, "/v1/get", {{"path", path}});
  }
  json query(const std::string& who, const std::string& collection) {
    return post(who, "/v1/query", {{"query", {{"collection", collection}}}});
  }
  json call(const std::string& who, const std::string& name, const json& data) {
    return post(who, "/functions/" + name, {{"data", data}});
  }
  // Reads with Lea's rights, so it suits only documents she may see. A refused read comes out as
  // null and not as a failure.
  json stored(const std::string& path) { return get("lea", path)["document"]["data"]; }

  const std::string kWallet = "orgs/acme/wallets/lea";
  const std::string kLedger = "orgs/acme/users/lea/ledger/";
  const std::string kBoard = "orgs/acme/leaderboards/monthly_2025-01";
  ServerProcess server_;
  std::map<std::string, std::string> tokens_;
};

// Wallets and ledgers are readable by their owner, leaderboards by the whole organisation. The
// scores behind a board are closed even to the member they describe, and reward runs even to an
// administrator.
TEST_F(RewardsHttp, ReadsOfWalletsLedgersAndLeaderboards) {
  struct Case {
    std::string who;
    std::string what;
    json answer;
    std::string code;
  };
  // The requests are sent while the table is being built, one after the other; the loop below only
  // compares the answers. None of them writes, so the order of the rows is free.
  const std::vector<Case> cases = {
      {"lea", "own wallet", get("lea", kWallet), "ok"},
      {"lea", "own ledger", query("lea", "orgs/acme/users/lea/ledger"), "ok"},
      {"lea", "own ledger entry", get("lea", kLedger + "e1"), "ok"},
      {"hugo", "a colleague's wallet", get("hugo", kWallet), "permission-denied"},
      {"hugo", "a colleague's ledger", query("hugo", "orgs/acme/users/lea/ledger"),
       "permission-denied"},
      {"hugo", "a colleague's ledger entry", get("hugo", kLedger + "e1"), "permission-denied"},
      {"mallory", "a wallet of another organisation", get("mallory", kWallet), "permission-denied"},
      {"hugo", "the leaderboard", get("hugo", kBoard), "ok"},
      {"hugo", "every leaderboard", query("hugo", "orgs/acme/leaderboards"), "ok"},
      {"mallory", "a leaderboard of another organisation", get("mallory", kBoard),
       "permission-denied"},
      {"lea", "the scores behind a leaderboard", get("lea", kBoard + "/scores/lea"),
       "permission-denied"},
      {"lea", "the scores' collection", query("lea", kBoard + "/scores"), "permission-denied"},
      {"ada", "the weekly reward runs", get("ada", "orgs/acme/rewardRuns/weekly_2025-W01"),
       "permission-denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(c.answer), c.code) << c.who << " reads " << c.what;
}

TEST_F(RewardsHttp, MembersNeverWriteCoins) {
  // Gives Lea something to protect: a balance of 30, a pending announcement and a second ledger
  // entry beside e1.
  ASSERT_EQ(code_of(call("ada", "adjustCoins",
                         {{"orgId", "acme"}, {"uid", "lea"}, {"amount", 30}, {"requestId", "r1"}})),
            "ok");
  // Wallet and profile are kept whole, so that a refused write which still changed any field would
  // show in the comparison further down.
  const json wallet = stored(kWallet);
  const json profile = stored("orgs/acme/users/lea");
  struct Case {
    std::string who;
    std::string what;
    json write;
  };
  // One row clears the announcement, which Lea may do, together with a change of balance, which
  // she may not: the permitted field must not carry the other through. Another sets the
  // announcement to something other than null.
  const std::vector<Case> refused = {
      {"lea", "own balance", update(kWallet, {{"balance", 1000}})},
      {"lea", "own balance with the celebration",
       update(kWallet, {{"pendingCelebration", nullptr}, {"balance", 0}})},
      {"lea", "a celebration of their own making",
       update(kWallet, {{"pendingCelebration", {{"amount", 500}, {"sources", {"bonus"}}}}})},
      {"lea", "own weekly change",
       update(kWallet, {{"weekChange", {{"week", "2025-W01"}, {"amount", 9}}}})},
      {"lea", "own wallet replaced", set(kWallet, {{"balance", 1000}})},
      {"lea", "own wallet deleted", {{"op", "delete"}, {"path", kWallet}}},
      {"hugo", "a colleague's celebration", update(kWallet, {{"pendingCelebration", nullptr}})},
      {"hugo", "a wallet of their own making", set("orgs/acme/wallets/hugo2", {{"balance", 5}})},
      {"lea", "own profile balance", update("orgs/acme/users/lea", {{"dovoVodir", 1000}})},
      {"lea", "a ledger entry",
       set(kLedger + "forged", {{"type", "earn"}, {"source", "bonus"}, {"amount", 1000}})},
      {"lea", "a ledger entry changed", update(kLedger + "e1", {{"amount", 8000}})},
      {"lea", "a ledger entry deleted", {{"op", "delete"}, {"path", kLedger + "e1"}}},
      {"hugo", "a leaderboard", update(kBoard, {{"individual", json::array({{{"uid", "hugo"}}})}})},
      {"hugo", "a score", set(kBoard + "/scores/hugo", {{"activityScore", 1e6}})},
      {"mallory", "a celebration in another organisation",
       update(kWallet, {{"pendingCelebration", nullptr}})},
  };
  // Each write is committed alone. Sent together, a single refusal could hide a write that would
  // have been accepted.
  for (const auto& c : refused) {
    EXPECT_EQ(code_of(commit(c.who, json::array({c.write}))), "permission-denied")
        << c.who << " writes " << c.what;
  }
  EXPECT_EQ(stored(kWallet), wallet);
  EXPECT_EQ(stored("orgs/acme/users/lea"), profile);
  // Still e1 and the adjustment: a forged entry would make three, a deletion one.
  EXPECT_EQ(query("lea", "orgs/acme/users/lea/ledger")["documents"].size(), 2U);

  // The one write a member makes: clearing their own announcement once shown.
  EXPECT_EQ(wallet["pendingCelebration"]["amount"], 30);
  EXPECT_EQ(
      code_of(commit("lea", json::array({update(kWallet, {{"pendingCelebration", nullptr}})}))),
      "ok");
  EXPECT_TRUE(stored(kWallet)["pendingCelebration"].is_null());
  // Clearing the announcement leaves the coins alone.
  EXPECT_EQ(stored(kWallet)["balance"], 30);
}

TEST_F(RewardsHttp, AdjustmentsByAdministratorsOnlyAndOnce) {
  struct Case {
    std::string who;
    json data;
    std::string code;
  };
  const json base = {{"orgId", "acme"}, {"uid", "lea"}, {"amount", 50}, {"requestId", "grant-1"}};
  // Copies the base request and replaces only the keys given, so each row shows just what sets it
  // apart.
  const auto with = [&](const json& change) {
    json data = base;
    data.update(change);
    return data;
  };
  // The order of the rows matters. Taking 1 coin is refused because the balance is still 0, so
  // that row has to come before the grant. The grant then gives 50, its retry nothing more, and
  // the last row takes 20, leaving 30. Mallory gets "not-found" in her own organisation because
  // Lea is not a member there.
  const std::vector<Case> cases = {
      {"hugo", base, "permission-denied"},
      {"lea", base, "permission-denied"},
      {"mallory", base, "permission-denied"},
      {"mallory", with({{"orgId", "beta"}}), "not-found"},
      {"ada", with({{"amount", 0}}), "invalid-argument"},
      {"ada", with({{"amount", 2.5}}), "invalid-argument"},
      {"ada", with({{"amount", 2'000'000}}), "invalid-argument"},
      {"ada", with({{"requestId", "a/b"}}), "invalid-argument"},
      {"ada", with({{"uid", "nobody"}}), "not-found"},
      {"ada", with({{"amount", -1}, {"requestId", "take-1"}}), "failed-precondition"},
      {"ada", base, "ok"},
      {"ada", base, "ok"},  // the client's retry
      {"ada", with({{"amount", -20}, {"requestId", "take-2"}}), "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_of(call(c.who, "adjustCoins", c.data)), c.code) << c.who << " " << c.data.dump();
  }
  // The grant is sent a third time. The answer gives the balance as it is now, 30, and not the 50
  // reached when the grant was applied.
  const auto again = call("ada", "adjustCoins", base);
  EXPECT_EQ(again["result"]["applied"], false);
  EXPECT_EQ(again["result"]["balance"], 30);
  EXPECT_EQ(stored(kWallet)["balance"], 30);
  EXPECT_EQ(stored("orgs/acme/users/lea")["dovoVodir"], 30);
  // The week's change is a net figure that counts the debit too: 50 - 20 = 30.
  EXPECT_EQ(stored(kWallet)["weekChange"]["amount"], 30);
  const auto entries = query("lea", "orgs/acme/users/lea/ledger")["documents"];
  // Three sendings of the same grant left a single entry, and the refused requests none.
  ASSERT_EQ(entries.size(), 3U);  // e1 and the two adjustments
}

// Follows the current month's board through a listener while check-ins, a profile change and an
// adjustment take place. The steps build on each other: the tie needs Lea's credit to be on the
// board already, and the last checks need both members there.
TEST_F(RewardsHttp, LeaderboardFollowsCheckInsLive) {
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  // Seven characters such as "2025-02" and the terminating zero.
  char month[8];
  const std::time_t seconds = now;
  // The month is taken in UTC, as the week of the check-in is, so the machine's time zone cannot
  // shift the name of the board.
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  (void)std::strftime(month, sizeof month, "%Y-%m", &utc);
  const std::string board = std::string("orgs/acme/leaderboards/monthly_") + month;

  WsClient ws(server_.port());
  // Authentication is sent before the listen request. Hugo listens and Lea writes, which shows
  // that a change reaches another member and not just its author.
  ws.send({{"type", "auth"}, {"token", tokens_.at("hugo")}});
  ws.send({{"type", "listen"}, {"targetId", 1}, {"document", board}});
  // The defaults turn a message without a document, or a board not written yet, into an empty
  // list, so it counts as zero members instead of throwing.
  const auto individual_of = [](const json& message) {
    const auto document = message.value("document", json::object());
    return document.value("data", json::object()).value("individual", json::array());
  };
  // The credit goes through the check-in trigger, the ledger and the board's rewrite: on a loaded
  // machine that takes longer than the client's usual wait.
  const auto snapshot_with = [&](std::size_t members) {
    // Messages that do not match are passed over. A rewrite that still shows the former number of
    // members therefore does not end the wait.
    return ws.receive_until(
        [&](const json& m) {
          return m.value("type", "") == "snapshot" && m.value("targetId", 0) == 1 &&
                 individual_of(m).size() == members;
        },
        std::chrono::seconds(30));
  };

  ASSERT_EQ(code_of(commit("lea", json::array({checkin_write("lea")}))), "ok");
  const auto first = snapshot_with(1);
  ASSERT_TRUE(first) << "no leaderboard with Lea";
  EXPECT_EQ(individual_of(*first)[0]["uid"], "lea");
  // The check-in's 80 alone. The seeded entry e1 is also worth 80 but dates from January 2025;
  // counting it would give 160.
  EXPECT_EQ(individual_of(*first)[0]["activityScore"], 80);
  EXPECT_EQ(individual_of(*first)[0]["rank"], 1);
  EXPECT_EQ(individual_of(*first)[0]["serviceName"], "Tech");
  EXPECT_EQ(individual_of(*first)[0]["photoURL"], "https://cdn.example/lea.png");

  // Lea takes her photo down: the board follows without waiting for her next coins.
  ASSERT_EQ(code_of(commit("lea", json::array({functions::update_write("orgs/acme/users/lea",
                                                                       {{"photoURL", nullptr}})}))),
            "ok");
  ASSERT_TRUE(ws.receive_until(
      [&](const json& m) {
        // The size is tested before the first entry is read, since a snapshot may hold an empty
        // list.
        return m.value("type", "") == "snapshot" && m.value("targetId", 0) == 1 &&
               individual_of(m).size() == 1 && individual_of(m)[0]["photoURL"].is_null();
      },
      std::chrono::seconds(30)))
      << "the board kept the old photo";

  // Hugo ties with Lea: the member who got there first stays ahead.
  ASSERT_EQ(code_of(commit("hugo", json::array({checkin_write("hugo")}))), "ok");
  // Waiting for two members makes sure Hugo's credit has reached the board before the order is
  // compared.
  const auto tie = snapshot_with(2);
  ASSERT_TRUE(tie);
  EXPECT_EQ(individual_of(*tie)[0]["uid"], "lea");
  EXPECT_EQ(individual_of(*tie)[1]["uid"], "hugo");
  // Equal scores do not share a rank: both have 80, yet Hugo is second.
  EXPECT_EQ(individual_of(*tie)[1]["rank"], 2);
  // Both members belong to "tech", so the team's score is their sum: 80 + 80.
  EXPECT_EQ((*tie)["document"]["data"]["teams"][0]["teamScore"], 160);

  // Administrators' adjustments move balances, not the activity ranking.
  ASSERT_EQ(
      code_of(call("ada", "adjustCoins",
                   {{"orgId", "acme"}, {"uid", "hugo"}, {"amount", 500}, {"requestId", "x"}})),
      "ok");
  // An ordinary member may ask for the refresh. It is requested before the board is read again, so
  // the ranking examined below comes after the adjustment.
  EXPECT_EQ(code_of(call("hugo", "refreshMonthlyLeaderboard", {{"orgId", "acme"}})), "ok");
  const auto after = get("hugo", board)["document"]["data"]["individual"];
  ASSERT_EQ(after.size(), 2U);
  EXPECT_EQ(after[0]["uid"], "lea");
  // Hugo's 500 adjusted coins would have made 580 and put him first.
  EXPECT_EQ(after[1]["activityScore"], 80);
  // Being an administrator elsewhere does not allow refreshing this organisation's board.
  EXPECT_EQ(code_of(call("mallory", "refreshMonthlyLeaderboard", {{"orgId", "acme"}})),
            "permission-denied");
  // The check-in of this week is announced.
  EXPECT_EQ(stored(kWallet)["pendingCelebration"]["sources"], json::array({"checkin"}));
}

}  // namespace
}  // namespace quorvel::testing

// A live-query connection lasts as long as its ID token: it stops at expiry unless renewed, and
// within seconds of a revocation, whether the change comes from this server or from an operator's
// command in another process.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "support/server_process.h"
#include "support/test_values.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using nlohmann::json;
using quorvel::testing::mint_token;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;
using quorvel::testing::WsClient;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

using quorvel::testing::kTestPassword;

// Opens live connections to a real server process and checks when their targets fall silent, in
// real time since the server's clock cannot be moved here. A test signs a connection in through
// listening, lets its token expire, renews it or revokes it, and waits for the error that
// ends_session recognises. That error has no targetId, because it concerns the whole connection
// and not one query. Afterwards colleague_writes changes a profile, and the messages received show
// which connections still follow the collection. Operator commands work on the server's data
// directory while it is running.
bool ends_session(const json& message, const std::string& reason) {
  return message.value("type", "") == "error" && !message.contains("targetId") &&
         message["error"].value("code", "") == "unauthenticated" &&
         message["error"]["details"].value("reason", "") == reason;
}

class LiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = server_.data_dir();
    ASSERT_EQ(run_admin(dir_, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
    // Hugo is the one who writes; his account is never revoked, so his changes go through after
    // the others' sessions have ended.
    hugo_ = add_member("hugo@acme.fr");
  }

  // Gives the account the password that sign_in uses, passed on standard input with a closing line
  // break. The uid is the first line of the command's output.
  std::string add_member(const std::string& email) {
    const auto added =
        run_admin(dir_, {"member", "add", "--org", "acme", "--email", email, "--password-stdin"},
                  std::string(kTestPassword) + "\n");
    EXPECT_EQ(added.exit_code, 0) << added.err;
    return added.out.substr(0, added.out.find('\n'));
  }

  // Gets a token through the server's own password sign-in, unlike mint_token, which works from
  // the data directory.
  json sign_in(const std::string& email) {
    return quorvel::testing::post_json(server_.port(), "/v1/auth/signIn",
                                       {{"email", email}, {"password", kTestPassword}});
  }

  // A connection signed in with `token`, listening to the members (target 1) after its first
  // snapshot.
  std::unique_ptr<WsClient> listening(const std::string& token) {
    // The two messages are sent without waiting in between; the first snapshot proves that both
    // the sign-in and the target were accepted. Without this wait, a session could end before its
    // target existed.
    auto live = std::make_unique<WsClient>(server_.port());
    live->send({{"type", "auth"}, {"token", token}});
    live->send(
        {{"type", "listen"}, {"targetId", 1}, {"query", {{"collection", "orgs/acme/users"}}}});
    EXPECT_TRUE(
        live->receive_until([](const json& m) { return m.value("type", "") == "snapshot"; }));
    return live;
  }

  // Another member changes their profile: every connection still listening hears of it.
  void colleague_writes(const std::string& pseudo) {
    // A new token for each write, so a long test cannot fail on the writer's own expiry.
    const auto token = mint_token(dir_, hugo_, "acme");
    const json write = {{"op", "update"},
                        {"path", "orgs/acme/users/" + hugo_},
                        {"fields", {{{"path", "pseudo"}, {"value", pseudo}}}}};
    ASSERT_FALSE(
        quorvel::testing::post_json(server_.port(), "/v1/commit", {{"writes", {write}}}, token)
            .contains("error"));
  }

  // Searches the text of the whole snapshot, so the pseudo must not occur in an earlier one. Other
  // messages on the way are read and dropped.
  static bool hears_change(WsClient& live, const std::string& pseudo) {
    return live
        .receive_until([&](const json& m) {
          return m.value("type", "") == "snapshot" && m.dump().find(pseudo) != std::string::npos;
        })
        .has_value();
  }

  // Every message up to the first one about `target_id` (a read that times out would leave the
  // connection unusable, so silence is checked this way).
  static std::vector<json> messages_until_target(WsClient& live, std::int64_t target_id) {
    std::vector<json> seen;
    // Also ends when nothing arrives for 5 seconds; the last message is then not about the target,
    // which the callers' checks on back() would show.
    while (auto message = live.receive(seconds(5))) {
      seen.push_back(*message);
      // The message is stored before the loop stops, so the target's answer is the last element.
      // Messages without a targetId count as 0, which no test uses as a target.
      if (message->value("targetId", std::int64_t{0}) == target_id) break;
    }
    return seen;
  }

  static bool any_snapshot_of(const std::vector<json>& messages, std::int64_t target_id) {
    return std::any_of(messages.begin(), messages.end(), [&](const json& m) {
      return m.value("type", "") == "snapshot" && m.value("targetId", std::int64_t{0}) == target_id;
    });
  }

  ServerProcess server_;
  std::filesystem::path dir_;
  std::string hugo_;
};

TEST_F(LiveSessionTest, TargetsStopWhenTheTokenExpiresUnlessRenewed) {
  const auto lea = add_member("lea@acme.fr");
  // Minted before the two short-lived tokens, so that preparing it takes nothing from their time.
  const auto lasting = mint_token(dir_, lea, "acme");
  // Two short lives: the first token is left to run out, the second is replaced before its end.
  auto expiring = listening(mint_token(dir_, lea, "acme", 2));
  auto renewed = listening(mint_token(dir_, lea, "acme", 3));
  renewed->send({{"type", "renew"}, {"token", lasting}});
  const auto answer =
      renewed->receive_until([](const json& m) { return m.value("type", "") == "renew"; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["ok"], true);

  EXPECT_TRUE(expiring->receive_until([](const json& m) { return ends_session(m, "expired"); },
                                      seconds(5)));
  colleague_writes("Hugo 2");
  // Once this connection has heard the change, the server has sent it out, so silence on the
  // expired one means something.
  EXPECT_TRUE(hears_change(*renewed, "Hugo 2"));

  // The client's way back: a fresh token, then its targets again. The stopped target said
  // nothing of the change meanwhile.
  expiring->send({{"type", "auth"}, {"token", mint_token(dir_, lea, "acme")}});
  // Target 3 is a new number, so a late snapshot of target 1 would arrive before its answer and be
  // seen by the check below.
  expiring->send(
      {{"type", "listen"}, {"targetId", 3}, {"query", {{"collection", "orgs/acme/users"}}}});
  const auto after = messages_until_target(*expiring, 3);
  EXPECT_FALSE(any_snapshot_of(after, 1));
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back().value("type", ""), "snapshot");
  // The first snapshot of the new target brings the change missed while signed out.
  EXPECT_NE(after.back().dump().find("Hugo 2"), std::string::npos);

  // A renewal is for the same account only, and needs a valid token.
  const struct {
    const char* name;
    std::string token;
    const char* code;
  } refusals[] = {
      {"another account", mint_token(dir_, hugo_, "acme"), "invalid-argument"},
      {"garbage", "not-a-token", "unauthenticated"},
  };
  // Hugo's token is valid but names another account, hence invalid-argument; the text that is no
  // token at all gives unauthenticated.
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    renewed->send({{"type", "renew"}, {"token", refusal.token}});
    const auto error = renewed->receive_until(
        [](const json& m) { return m.value("type", "") == "error" && !m.contains("targetId"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ((*error)["error"]["code"], refusal.code);
  }
  // A refused renewal must not end the session already running: the connection still hears the
  // next change.
  colleague_writes("Hugo 3");
  EXPECT_TRUE(hears_change(*renewed, "Hugo 3"));
}

TEST_F(LiveSessionTest, RevocationsStopTheTargetsWithinSeconds) {
  struct Case {
    const char* name;
    const char* email;
    // Receives the connection's token, which only the deletion by the owner needs; the commands
    // find the account by its address.
    std::function<void(const std::string& token)> revoke;
  };
  const std::vector<Case> cases = {
      {"account disabled by a command", "disabled@acme.fr",
       [&](const std::string&) {
         // A failed ASSERT leaves only this lambda; the loop then goes on and fails on the missing
         // error.
         ASSERT_EQ(
             run_admin(dir_, {"account", "disable", "--member", "disabled@acme.fr"}).exit_code, 0);
       }},
      {"password changed by a command", "password@acme.fr",
       [&](const std::string&) {
         ASSERT_EQ(
             run_admin(dir_, {"reset-password", "--email", "password@acme.fr", "--password-stdin"},
                       "Autre-motdepasse-3\n")
                 .exit_code,
             0);
       }},
      {"member removed by a command", "removed@acme.fr",
       [&](const std::string&) {
         ASSERT_EQ(
             run_admin(dir_, {"member", "remove", "--org", "acme", "--member", "removed@acme.fr"})
                 .exit_code,
             0);
       }},
      {"account deleted by its owner, in this server", "deleted@acme.fr",
       [&](const std::string& token) {
         const auto answer = quorvel::testing::post_json(
             server_.port(), "/functions/deleteMyAccount", {{"data", json::object()}}, token);
         ASSERT_FALSE(answer.contains("error")) << answer;
       }},
  };
  // Each case has an account of its own, so one revocation cannot affect the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    add_member(c.email);
    const auto token = sign_in(c.email).value("idToken", "");
    auto live = listening(token);
    // Taken before the revocation, so the limit of 3 seconds includes the time of the command
    // itself. Waiting up to 5 seconds lets a late error be reported as late instead of missing.
    const auto start = steady_clock::now();
    c.revoke(token);
    EXPECT_TRUE(
        live->receive_until([](const json& m) { return ends_session(m, "revoked"); }, seconds(5)));
    EXPECT_LT(steady_clock::now() - start, seconds(3));
    // The stopped target says nothing of later changes, and the connection is anonymous now: a
    // new target is refused.
    colleague_writes(std::string("after ") + c.email);
    // Sent after the colleague's commit: the refusal of target 2 marks the point up to which
    // target 1 must have been silent.
    live->send(
        {{"type", "listen"}, {"targetId", 2}, {"query", {{"collection", "orgs/acme/users"}}}});
    const auto after = messages_until_target(*live, 2);
    EXPECT_FALSE(any_snapshot_of(after, 1));
    ASSERT_FALSE(after.empty());
    // Reaching this error by its targetId shows that the refusal concerns the new query, not the
    // connection.
    EXPECT_EQ(after.back()["error"]["code"], "permission-denied");
  }
}

}  // namespace

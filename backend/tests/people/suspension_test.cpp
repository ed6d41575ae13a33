// A suspended organisation: its members keep their sessions but reach none of its data through
// any door (documents, queries, writes, live targets, files, callables), except the organisation
// document and their own profile, which the suspension screen needs. Reactivation gives it back.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "support/seeded_data.h"
#include "support/server_process.h"
#include "support/test_values.h"
#include "support/ws_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;
using quorvel::testing::WsClient;

namespace {

using quorvel::testing::kTestPassword;

using quorvel::testing::error_code;

// Each test gets its own server and drives it from two sides: admin commands work on the server's
// data folder, while HTTP and WebSocket requests go to its port. SetUp seeds one organisation with
// a service, two members and an invitation, then signs in as the first member and keeps the token
// that later requests carry. doors() turns those ids into a table of probes, so it needs SetUp to
// have run. The test walks that table once during the suspension and once after reactivation,
// where await_code absorbs the delay before the server notices a command.
class SuspensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = server_.data_dir();
    ASSERT_EQ(run_admin(dir_, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
    ASSERT_EQ(run_admin(dir_, {"service", "add", "--org", "acme", "--id", "dev", "--name", "Dev"})
                  .exit_code,
              0);
    lea_ = add_member("lea@acme.fr");
    hugo_ = add_member("hugo@acme.fr");
    const auto invited = run_admin(dir_, {"invite", "--org", "acme", "--email", "zoe@acme.fr"});
    ASSERT_EQ(invited.exit_code, 0) << invited.err;
    // The first output line is the invitation id, which the callable door sends back later.
    // Without a newline, find gives npos and the whole output is kept.
    invitation_ = invited.out.substr(0, invited.out.find('\n'));
    token_ = post("/v1/auth/signIn", {{"email", "lea@acme.fr"}, {"password", kTestPassword}})
                 .value("idToken", "");
    ASSERT_FALSE(token_.empty());
  }

  // The password goes in on standard input, ended by a newline. A failure is recorded with EXPECT
  // because ASSERT cannot be used in a function that returns a value. The first output line is the
  // new member's uid, used to build document paths.
  std::string add_member(const std::string& email) {
    const auto added =
        run_admin(dir_, {"member", "add", "--org", "acme", "--email", email, "--password-stdin"},
                  std::string(kTestPassword) + "\n");
    EXPECT_EQ(added.exit_code, 0) << added.err;
    return added.out.substr(0, added.out.find('\n'));
  }

  json post(const std::string& target, const json& body) {
    return quorvel::testing::post_json(server_.port(), target, body, token_);
  }

  json upload_avatar() {
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing out of the test.
    return json::parse(
        http_request(server_.port(), "POST",
                     "/v1/storage/upload?name=orgs%2Facme%2Fusers%2F" + lea_ + "%2Favatar%2Fa.png",
                     "png-bytes", {"Authorization: Bearer " + token_, "Content-Type: image/png"})
            .body,
        nullptr, false);
  }

  // Every way in, with the code it answers while the organisation is active.
  struct Door {
    const char* name;
    // Sends a fresh request at each call, so await_code can repeat it.
    std::function<json()> knock;
    bool open_while_suspended;
  };
  // The lambdas outlive this call, so they copy the local paths, but they read the token and ids
  // through `this`: the table must not outlive the fixture.
  std::vector<Door> doors() {
    const std::string own = "orgs/acme/users/" + lea_;
    const std::string colleague = "orgs/acme/users/" + hugo_;
    // The extra braces make `fields` an array holding one object with a path and a value.
    const json pseudo = {
        {"op", "update"}, {"path", own}, {"fields", {{{"path", "pseudo"}, {"value", "Léa D."}}}}};
    return {
        {"organisation document",
         [=, this] {
           return post("/v1/get", {{"path", "orgs/acme"}});
         },
         true},
        {"own profile",
         [=, this] {
           return post("/v1/get", {{"path", own}});
         },
         true},
        {"a colleague's profile",
         [=, this] {
           return post("/v1/get", {{"path", colleague}});
         },
         false},
        {"wallet",
         [=, this] {
           return post("/v1/get", {{"path", "orgs/acme/wallets/" + lea_}});
         },
         false},
        {"members query",
         [=, this] {
           return post("/v1/query", {{"query", {{"collection", "orgs/acme/users"}}}});
         },
         false},
        {"services query",
         [=, this] {
           return post("/v1/query", {{"query", {{"collection", "orgs/acme/services"}}}});
         },
         false},
        {"own profile write",
         [=, this] {
           return post("/v1/commit", {{"writes", {pseudo}}});
         },
         false},
        {"read inside a transaction",
         [=, this] {
           // Each knock begins its own transaction, and only the answer of the read is returned
           // and judged.
           const auto begun = post("/v1/beginTransaction", json::object());
           return post("/v1/get", {{"path", colleague}, {"transaction", begun["transaction"]}});
         },
         false},
        {"avatar upload", [this] { return upload_avatar(); }, false},
        {"download address",
         [=, this] {
           return post("/v1/storage/downloadUrl", {{"name", own + "/avatar/a.png"}});
         },
         false},
        {"callable",
         [=, this] {
           return post("/functions/resendInvitation",
                       {{"data", {{"orgId", "acme"}, {"invitationId", invitation_}}}});
         },
         false},
    };
  }

  // Repeats `probe` until it answers `code` (commands of another process are seen within about
  // a second); returns the last code.
  static std::string await_code(const std::function<json()>& probe, const std::string& code) {
    std::string seen;
    // Gives up after 50 tries 100 ms apart, so about 5 seconds plus the requests themselves. The
    // caller then compares the last code seen, which shows up in the failure message.
    for (int attempt = 0; attempt < 50; ++attempt) {
      seen = error_code(probe());
      if (seen == code) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
  }

  ServerProcess server_;
  std::filesystem::path dir_;
  std::string lea_;
  std::string hugo_;
  std::string invitation_;
  // Obtained before the suspension and not renewed, so the refusals are met by a session that was
  // already open.
  std::string token_;
};

TEST_F(SuspensionTest, MembersOfASuspendedOrganisationReachOnlyWhatTheSuspensionScreenNeeds) {
  // Live: one target the suspension screen needs, one it does not.
  WsClient live(server_.port());
  live.send({{"type", "auth"}, {"token", token_}});
  live.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/acme"}});
  live.send({{"type", "listen"}, {"targetId", 2}, {"query", {{"collection", "orgs/acme/users"}}}});
  // The two targets may be evaluated side by side: their first snapshots come in either order.
  std::set<std::int64_t> first_snapshots;
  // Both targets must be running before the deactivation, otherwise target 2 could be refused on
  // opening instead of being stopped. The set counts a target once even if it sends several
  // snapshots.
  ASSERT_TRUE(live.receive_until([&](const json& m) {
    if (m.value("type", "") == "snapshot") first_snapshots.insert(m.value("targetId", 0));
    return first_snapshots.size() == 2;
  }));
  ASSERT_EQ(error_code(upload_avatar()), "ok");  // so that the download address has an object

  ASSERT_EQ(run_admin(dir_, {"org", "deactivate", "--org", "acme"}).exit_code, 0);
  // Target 2 stops, target 1 shows the suspension (in either order: they may be on two hubs).
  std::optional<json> stopped;
  bool suspended_seen = false;
  ASSERT_TRUE(live.receive_until([&](const json& m) {
    if (m.value("type", "") == "error" && m.value("targetId", 0) == 2) stopped = m;
    // The type is tested before the document is read, because indexing a const json with a missing
    // key is undefined.
    if (m.value("targetId", 0) == 1 && m.value("type", "") == "snapshot" &&
        m["document"]["data"]["isActive"] == false) {
      suspended_seen = true;
    }
    return stopped.has_value() && suspended_seen;
  }));
  EXPECT_EQ((*stopped)["error"]["code"], "permission-denied");
  EXPECT_EQ((*stopped)["error"]["details"]["reason"], "organisation-suspended");

  // The live messages above show that the server has noticed the deactivation, so one knock per
  // door is enough.
  for (const auto& door : doors()) {
    SCOPED_TRACE(door.name);
    const auto answer = door.knock();
    if (door.open_while_suspended) {
      EXPECT_EQ(error_code(answer), "ok") << answer;
    } else {
      EXPECT_EQ(error_code(answer), "permission-denied") << answer;
      // The code alone could also come from an ordinary access refusal; the reason ties it to the
      // suspension.
      EXPECT_EQ(answer["error"]["details"].value("reason", ""), "organisation-suspended");
    }
  }
  // New live targets are refused too, but the organisation document.
  live.send({{"type", "listen"}, {"targetId", 3}, {"document", "orgs/acme/users/" + hugo_}});
  // Takes whatever comes first for target 3, so a wrongly accepted target fails on its type below.
  const auto refused =
      live.receive_until([](const json& m) { return m.value("targetId", 0) == 3; });
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->value("type", ""), "error");

  ASSERT_EQ(run_admin(dir_, {"org", "reactivate", "--org", "acme"}).exit_code, 0);
  // No live message is awaited this time, so each door is polled. The first two were open all
  // along and pass at once; the colleague's profile is the first that may have to wait.
  for (const auto& door : doors()) {
    SCOPED_TRACE(door.name);
    EXPECT_EQ(await_code(door.knock, "ok"), "ok");
  }
}

}  // namespace

// deleteMyAccount over real sockets: what belongs to the member goes, what others wrote about
// them is anonymised, and the member's tokens and password stop working.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/server_process.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>

using nlohmann::json;
using quorvel::functions::create_write;
using quorvel::functions::Documents;
using quorvel::functions::timestamp_value;
using quorvel::testing::http_request;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;

namespace {

using quorvel::testing::kTestPassword;
// Seconds since the Unix epoch for 15 January 2025, 00:00 UTC: 1735689600 for the first of the
// month plus 14 days of 86400 seconds. The ledger entry dated with it therefore falls inside the
// month of the monthly_2025-01 board.
constexpr std::int64_t kJanuary2025 = 1736899200;

using quorvel::testing::post_json;

// Returns the whole JSON answer rather than just a token, because the test reads both outcomes
// from it: the two tokens after a sign-in that works, and error.code once the account is gone.
json sign_in(std::uint16_t port, const std::string& email) {
  return post_json(port, "/v1/auth/signIn", {{"email", email}, {"password", kTestPassword}});
}

// Runs in three phases that must stay in order: fill the store directly while the server is down,
// delete the account over HTTP while it runs, then stop it and read the store again. The second
// member, "staying", is the control: the same kinds of document exist for them and must come
// through unchanged.
TEST(AccountDeletionTest, ErasesTheMemberAnonymisesMentionsAndRevokesTokens) {
  ServerProcess server;
  const auto dir = server.data_dir();
  ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
  for (const char* uid : {"leaving", "staying"}) {
    auto added = run_admin(
        dir,
        {"member", "add", "--org", "acme", "--uid", uid, "--email", std::string(uid) + "@acme.fr",
         "--first-name", uid, "--role", "manager", "--password-stdin"},
        std::string(kTestPassword) + "\n");
    ASSERT_EQ(added.exit_code, 0) << added.err;
  }

  // What other features will have written about the member, put in while the server is down.
  server.stop(SIGTERM);
  {
    // This block gives the test its own store handle and closes it before the server starts again
    // on the same folder.
    auto store = quorvel::store::open_sqlite_store({dir});
    ASSERT_TRUE(store.ok());
    Documents documents(**store);
    const std::string member = "orgs/acme/users/leaving";
    // The batch covers three ways a member can be stored: documents below their own path,
    // documents elsewhere keyed by their uid (scores, managerScopes), and shared documents that
    // merely name them. Of the last kind, p1 is a post of theirs, while c1 is their comment below
    // somebody else's post, so the deletion has to look inside posts that it must otherwise leave
    // alone.
    ASSERT_TRUE(
        documents
            .commit(json::array(
                {create_write(member + "/ledger/l1",
                              {{"amount", 80},
                               {"type", "earn"},
                               {"source", "checkin"},
                               {"createdAt", timestamp_value(kJanuary2025)}}),
                 create_write("orgs/acme/leaderboards/monthly_2025-01/scores/leaving",
                              {{"displayName", "Leaving"}, {"activityScore", 80}}),
                 create_write("orgs/acme/leaderboards/monthly_2025-01/scores/staying",
                              {{"displayName", "Staying"}, {"activityScore", 20}}),
                 create_write(
                     "orgs/acme/leaderboards/monthly_2025-01",
                     {{"individual", json::array({{{"uid", "leaving"}}, {{"uid", "staying"}}})}}),
                 create_write(member + "/notifications/n1", {{"isRead", false}}),
                 create_write(member + "/meta/wallReadStatus", {{"seen", json::object()}}),
                 create_write(member + "/engagement/current", {{"score", 60}}),
                 create_write("orgs/acme/managerScopes/leaving", {{"allServiceIds", {}}}),
                 create_write("orgs/acme/wallPosts/p1", {{"authorUid", "leaving"},
                                                         {"authorName", "Leaving"},
                                                         {"authorPhotoURL", "x"},
                                                         {"text", "Bonne semaine"}}),
                 create_write("orgs/acme/wallPosts/p2",
                              {{"authorUid", "staying"}, {"authorName", "Staying"}}),
                 create_write("orgs/acme/wallPosts/p2/comments/c1", {{"authorUid", "leaving"},
                                                                     {"authorName", "Leaving"},
                                                                     {"authorPhotoURL", "x"},
                                                                     {"content", "Merci !"}}),
                 create_write("orgs/acme/wallPosts/p2/comments/c2",
                              {{"authorUid", "staying"}, {"authorName", "Staying"}})}))
            .ok());
    (*store)->close();
  }
  // The sign-in comes after the restart, so the session that the deletion has to end is one made
  // by this run of the server.
  server.restart();

  const auto session = sign_in(server.port(), "leaving@acme.fr");
  const std::string token = session.value("idToken", "");
  // With an empty token the 401 expected below would prove nothing, since that read would be
  // refused whatever the deletion did.
  ASSERT_FALSE(token.empty());
  // The body carries no uid: the bearer token alone tells the server whose account to delete.
  const auto answer =
      post_json(server.port(), "/functions/deleteMyAccount", {{"data", json::object()}}, token);
  ASSERT_TRUE(answer.contains("result")) << answer.dump();

  // The old session is over: its ID token, its refresh token and the password.
  auto refused = http_request(server.port(), "POST", "/v1/get", json{{"path", "orgs/acme"}}.dump(),
                              {"Content-Type: application/json", "Authorization: Bearer " + token});
  // The token has not been changed since the deletion call accepted it, so a 401 here comes from
  // the deletion and not from a malformed request.
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(post_json(server.port(), "/v1/auth/refresh",
                        {{"refreshToken", session.value("refreshToken", "")}})
                  .contains("error"));
  // The password is the one that worked a moment ago. The answer is the invalid-credential code,
  // not one that tells the caller the account was deleted.
  EXPECT_EQ(sign_in(server.port(), "leaving@acme.fr")["error"]["code"], "auth/invalid-credential");

  // Everything from here on is read from the store itself, because no token of the leaver works
  // any more.
  server.stop(SIGTERM);
  auto store = quorvel::store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  Documents documents(**store);
  // The profile and the wallet are not in the batch above: they come from the member add command.
  // The other paths are the seeded ones that belonged to the leaver alone.
  for (const char* path :
       {"orgs/acme/users/leaving", "orgs/acme/wallets/leaving", "orgs/acme/users/leaving/ledger/l1",
        "orgs/acme/users/leaving/notifications/n1", "orgs/acme/users/leaving/meta/wallReadStatus",
        "orgs/acme/users/leaving/engagement/current", "orgs/acme/managerScopes/leaving",
        "orgs/acme/leaderboards/monthly_2025-01/scores/leaving"}) {
    // Two layers are unwrapped here: value() takes the result of the read, and has_value() then
    // tells whether a document exists at that path.
    EXPECT_FALSE(documents.get(path).value().has_value()) << path;
  }
  // A shared post outlives its author: the name is replaced and the photo becomes null, but the
  // text stays as written.
  const auto post_by_leaver = documents.get("orgs/acme/wallPosts/p1").value();
  EXPECT_EQ((*post_by_leaver)["authorName"], "Ancien membre");
  EXPECT_TRUE((*post_by_leaver)["authorPhotoURL"].is_null());
  EXPECT_EQ((*post_by_leaver)["text"], "Bonne semaine");
  EXPECT_EQ((*documents.get("orgs/acme/wallPosts/p2").value())["authorName"], "Staying");
  // The same treatment is expected one level deeper, in a comment whose parent post belongs to the
  // other member.
  const auto comment_by_leaver = documents.get("orgs/acme/wallPosts/p2/comments/c1").value();
  EXPECT_EQ((*comment_by_leaver)["authorName"], "Ancien membre");
  EXPECT_TRUE((*comment_by_leaver)["authorPhotoURL"].is_null());
  EXPECT_EQ((*comment_by_leaver)["content"], "Merci !");
  EXPECT_EQ((*documents.get("orgs/acme/wallPosts/p2/comments/c2").value())["authorName"],
            "Staying");
  EXPECT_TRUE(documents.get("orgs/acme/users/staying").value().has_value());
  // The month they were ranked in is rewritten without them.
  const auto board = documents.get("orgs/acme/leaderboards/monthly_2025-01").value();
  // The seeded list held two entries, so one must be left. This is an ASSERT because the next line
  // indexes element 0.
  ASSERT_EQ((*board)["individual"].size(), 1U);
  EXPECT_EQ((*board)["individual"][0]["uid"], "staying");
  (*store)->close();
}

}  // namespace

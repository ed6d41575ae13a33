// What members may do to profiles and notifications, over real sockets: a table of reads and
// writes, each allowed or refused, and the documents unchanged by every refusal.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>

using nlohmann::json;
using quorvel::functions::create_write;
using quorvel::functions::Documents;
using quorvel::testing::mint_token;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;

namespace {

// Sends reads and writes to a server process as three members, Léa and Hugo of acme and Mallory of
// beta, and compares the error code of each answer with a table. SetUp creates them, writes Léa's
// notifications straight into the store while the server is down, and mints a token for each. The
// write tests send the refused writes first, check that the documents are as before, and only then
// commit what is allowed. The value declared here is a placeholder the client sends in place of a
// date, for the server to fill in.
const json kServerTime = {{"$serverTimestamp", true}};
const std::string kLea = "orgs/acme/users/lea";
// Ends with a slash so that an id can be appended; queries need the collection's path without it.
// It is built from kLea, which must therefore stay above it.
const std::string kLeaNotes = kLea + "/notifications/";

using quorvel::testing::error_code;

// Turns a flat object into field entries, each key becoming a path of one segment: role with admin
// gives the path ["role"] and the value "admin".
json update(const std::string& path, const json& fields) {
  // Explicitly an array, so that no fields would give an empty list and not null.
  json entries = json::array();
  for (const auto& [name, value] : fields.items()) {
    entries.push_back({{"path", json::array({name})}, {"value", value}});
  }
  return {{"op", "update"}, {"path", path}, {"fields", entries}};
}

// Writes one field inside an object, leaving its neighbours out of the request. Two strings in
// braces make a JSON array, so featuresSeen and pronos_intro arrive as two segments.
json nested_update(const std::string& path, const json& segments, const json& value) {
  return {{"op", "update"},
          {"path", path},
          {"fields", json::array({{{"path", segments}, {"value", value}}})}};
}

class MemberRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = server_.data_dir();
    for (const char* org : {"acme", "beta"}) {
      ASSERT_EQ(run_admin(dir, {"org", "create", "--id", org, "--name", org}).exit_code, 0);
    }
    for (const auto& [org, uid] : std::vector<std::pair<std::string, std::string>>{
             {"acme", "lea"}, {"acme", "hugo"}, {"beta", "mallory"}}) {
      const auto added = run_admin(
          dir, {"member", "add", "--org", org, "--uid", uid, "--email",
                std::string(uid).append("@").append(org).append(".fr"), "--first-name", uid});
      ASSERT_EQ(added.exit_code, 0) << added.err;
    }
    // Notifications are the server's to write: put them in while it is down.
    server_.stop(SIGTERM);
    {
      // Lives only inside this block, so the store is closed before the server starts on the same
      // directory again.
      auto store = quorvel::store::open_sqlite_store({dir});
      ASSERT_TRUE(store.ok());
      Documents documents(**store);
      json writes = json::array();
      for (const char* id : {"n1", "n2", "n3"}) {
        // Unread and without a reading date: the state that refused writes must leave and that the
        // final commit changes.
        writes.push_back(create_write(kLeaNotes + id, {{"type", "gift_received"},
                                                       {"title", "Tu as reçu un cadeau"},
                                                       {"body", "Hugo t'a offert 10 ɱ."},
                                                       {"isRead", false},
                                                       {"readAt", nullptr},
                                                       {"data", json::object()}}));
      }
      ASSERT_TRUE(documents.commit(writes).ok());
      (*store)->close();
    }
    server_.restart();
    tokens_ = {{"lea", mint_token(dir, "lea", "acme")},
               {"hugo", mint_token(dir, "hugo", "acme")},
               {"mallory", mint_token(dir, "mallory", "beta")}};
  }

  // The name must be one of the three in tokens_; at() throws for another, so a misspelt name
  // cannot pass as an anonymous request.
  json post(const std::string& who, const std::string& target, const json& body) {
    return quorvel::testing::post_json(server_.port(), target, body, tokens_.at(who));
  }
  json commit(const std::string& who, const json& writes) {
    return post(who, "/v1/commit", {{"writes", writes}});
  }
  json get(const std::string& who, const std::string& path) {
    return post(who, "/v1/get", {{"path", path}});
  }
  // Reads as Léa, so it serves for her own profile and notifications. An answer without a document
  // gives null.
  json stored(const std::string& path) { return get("lea", path)["document"]["data"]; }

  ServerProcess server_;
  std::map<std::string, std::string> tokens_;
};

TEST_F(MemberRulesTest, ReadsOfProfilesAndNotifications) {
  // Already a complete request body, shared by Léa's and Hugo's queries, so only the token differs
  // between them.
  const json notes_query = {{"query", {{"collection", kLea + "/notifications"}}}};
  struct Case {
    std::string who;
    std::string what;
    // The requests are sent while the table is being filled; the loop below only compares their
    // answers.
    json answer;
    std::string code;
  };
  // A missing notification of one's own answers ok, not an error, while a colleague's is refused
  // whether it is read by path or by query.
  const std::vector<Case> cases = {
      {"lea", "own profile", get("lea", kLea), "ok"},
      {"hugo", "a colleague's profile", get("hugo", kLea), "ok"},
      {"hugo", "all profiles",
       post("hugo", "/v1/query", {{"query", {{"collection", "orgs/acme/users"}}}}), "ok"},
      {"mallory", "a profile of another organisation", get("mallory", kLea), "permission-denied"},
      {"lea", "own notification", get("lea", kLeaNotes + "n1"), "ok"},
      {"lea", "own notifications", post("lea", "/v1/query", notes_query), "ok"},
      {"lea", "own missing notification", get("lea", kLeaNotes + "none"), "ok"},
      {"hugo", "a colleague's notification", get("hugo", kLeaNotes + "n1"), "permission-denied"},
      {"hugo", "a colleague's notifications", post("hugo", "/v1/query", notes_query),
       "permission-denied"},
      {"mallory", "notifications of another organisation", get("mallory", kLeaNotes + "n1"),
       "permission-denied"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_code(c.answer), c.code) << c.who << " reads " << c.what;
  // An ok alone could hide an empty list, so the three notifications put in by SetUp are counted.
  EXPECT_EQ(post("lea", "/v1/query", notes_query)["documents"].size(), 3U);
}

TEST_F(MemberRulesTest, ProfileWritesLimitedToOwnPseudoPictureAndIntroductions) {
  // The whole document, kept for comparison once the refused writes have been tried.
  const json before = stored(kLea);
  struct Case {
    std::string who;
    std::string what;
    json write;
  };
  // Each row isolates one reason. The pseudo in spaces is 6 characters long but has 2 letters once
  // trimmed, and its updatedAt is the accepted placeholder, so only the pseudo can be at fault. In
  // the row with a client's date the pseudo is acceptable, so one bad field is enough to refuse
  // the write.
  const std::vector<Case> refused = {
      {"lea", "pseudo of 2 letters in spaces",
       update(kLea, {{"pseudo", "  ab  "}, {"updatedAt", kServerTime}})},
      {"lea", "pseudo of 51 letters", update(kLea, {{"pseudo", std::string(51, 'a')}})},
      {"lea", "pseudo not text", update(kLea, {{"pseudo", 42}})},
      {"lea", "role", update(kLea, {{"role", "admin"}})},
      {"lea", "isManager", update(kLea, {{"isManager", true}})},
      {"lea", "dovoVodir", update(kLea, {{"dovoVodir", 1000000}})},
      {"lea", "orgId", update(kLea, {{"orgId", "beta"}})},
      {"lea", "serviceIds", update(kLea, {{"serviceIds", json::array({"direction"})}})},
      {"lea", "primaryServiceId", update(kLea, {{"primaryServiceId", "direction"}})},
      {"lea", "isActive", update(kLea, {{"isActive", false}})},
      {"lea", "email", update(kLea, {{"email", "boss@acme.fr"}})},
      {"lea", "displayName", update(kLea, {{"displayName", "La patronne"}})},
      {"lea", "updatedAt from the client's clock",
       update(kLea, {{"pseudo", "Léa"},
                     {"updatedAt", {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}}}})},
      {"lea", "featuresSeen not a boolean",
       nested_update(kLea, {"featuresSeen", "pronos_intro"}, "oui")},
      {"lea", "a picture from elsewhere",
       update(kLea, {{"photoURL", "https://evil.example/x.png"}})},
      {"lea", "a colleague's picture file",
       update(kLea, {{"photoPath", "orgs/acme/users/hugo/avatar/avatar_1.jpg"}})},
      {"hugo", "a colleague's pseudo", update(kLea, {{"pseudo", "Léa la pire"}})},
      {"mallory", "a profile of another organisation", update(kLea, {{"pseudo", "Piratée"}})},
      {"lea",
       "a new profile",
       {{"op", "set"}, {"path", "orgs/acme/users/ghost"}, {"data", {{"pseudo", "Fantôme"}}}}},
      {"lea", "deleting own profile", {{"op", "delete"}, {"path", kLea}}},
  };
  for (const auto& c : refused) {
    // One commit per write: together, a single bad one would refuse the batch and hide a rule that
    // no longer holds.
    EXPECT_EQ(error_code(commit(c.who, json::array({c.write}))), "permission-denied")
        << c.who << " writes " << c.what;
  }
  EXPECT_EQ(stored(kLea), before) << "a refused write changed the profile";

  // The allowed writes, together in one commit.
  const auto allowed = commit(
      "lea", json::array({update(kLea, {{"pseudo", "  Léa B  "}, {"updatedAt", kServerTime}}),
                          nested_update(kLea, {"featuresSeen", "pronos_intro"}, true),
                          update(kLea, {{"photoURL", nullptr}, {"photoPath", nullptr}})}));
  // Three updates of the same document succeed in one commit, and clearing the picture with null
  // is among them.
  ASSERT_EQ(error_code(allowed), "ok") << allowed.dump();
  const json after = stored(kLea);
  // Stored exactly as sent, outer spaces included, although spaces do not count towards the
  // minimum length.
  EXPECT_EQ(after["pseudo"], "  Léa B  ");
  EXPECT_EQ(after["featuresSeen"]["pronos_intro"], true);
  // An update touches only the fields it names, so the role is still there and unchanged.
  EXPECT_EQ(after["role"], before["role"]);
}

TEST_F(MemberRulesTest, NotificationsOnlyMarkedReadByTheirOwner) {
  // The one change allowed on a notification: read, with the date left to the server.
  const json mark = {{"isRead", true}, {"readAt", kServerTime}};
  struct Case {
    std::string who;
    std::string what;
    json writes;
  };
  // Right content from the wrong member is refused, as in the first two rows, and so is wrong
  // content from the owner. Marking unread is refused even though n1 is still unread and the value
  // would not change.
  const std::vector<Case> refused = {
      {"hugo", "marking a colleague's", json::array({update(kLeaNotes + "n1", mark)})},
      {"mallory", "marking another organisation's", json::array({update(kLeaNotes + "n1", mark)})},
      {"lea", "changing the title", json::array({update(kLeaNotes + "n1", {{"title", "Faux"}})})},
      {"lea", "marking unread", json::array({update(kLeaNotes + "n1", {{"isRead", false}})})},
      {"lea", "readAt from the client's clock",
       json::array({update(kLeaNotes + "n1",
                           {{"isRead", true},
                            {"readAt", {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}}}})})},
      {"lea", "a notification of her own making",
       json::array({{{"op", "set"},
                     {"path", kLeaNotes + "mine"},
                     {"data", {{"type", "gift_received"}, {"isRead", false}}}}})},
      {"lea", "deleting one", json::array({{{"op", "delete"}, {"path", kLeaNotes + "n1"}}})},
      {"hugo", "notifying a colleague",
       json::array(
           {{{"op", "set"}, {"path", kLeaNotes + "spam"}, {"data", {{"type", "gift_received"}}}}})},
      // One bad write takes the whole batch down: n2 stays unread.
      {"lea", "a batch with one forged write",
       json::array({update(kLeaNotes + "n2", mark), update(kLeaNotes + "n3", {{"body", "Faux"}})})},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_code(commit(c.who, c.writes)), "permission-denied") << c.who << ": " << c.what;
  }
  // n2 is the telling one: its own write in the batch was valid, and it must still be unread.
  for (const char* id : {"n1", "n2", "n3"}) {
    const json note = stored(kLeaNotes + id);
    EXPECT_EQ(note["isRead"], false) << id;
    EXPECT_EQ(note["title"], "Tu as reçu un cadeau") << id;
  }
  // Shows that the refused creation left nothing; the owner can ask for a missing document and is
  // told it does not exist.
  EXPECT_EQ(get("lea", kLeaNotes + "mine")["document"]["exists"], false);

  // Marking all read is one commit of the owner.
  const auto marked =
      commit("lea", json::array({update(kLeaNotes + "n1", mark), update(kLeaNotes + "n2", mark),
                                 update(kLeaNotes + "n3", mark)}));
  ASSERT_EQ(error_code(marked), "ok") << marked.dump();
  for (const char* id : {"n1", "n2", "n3"}) {
    const json note = stored(kLeaNotes + id);
    EXPECT_EQ(note["isRead"], true) << id;
    // The placeholder has been replaced by an actual date in the stored document.
    EXPECT_TRUE(note["readAt"].contains("$timestamp")) << id;
  }
}

}  // namespace

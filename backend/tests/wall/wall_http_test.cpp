// The mood wall through a real server: forged and foreign writes and reads refused (posts,
// comments, reactions, read status), counts kept by the backend whatever the client sends, and
// mentions reaching members of the same organisation only.
#include "support/seeded_data.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Stands in a write where the server is to fill in its own time; a concrete time from the client
// is refused on create, as "the client's clock" below checks.
const json kServerTime = {{"$serverTimestamp", true}};
// Shared by u1's seeded profile and the posts sent in her name, since a post with a different
// picture is refused.
constexpr const char* kPhoto = "https://cdn.example/lea.png";

// A post as the composer writes it, by Léa (u1).
json post_form(const std::string& id, const std::string& content = "Bonne semaine à tous !") {
  // Name and picture repeat u1's seeded profile. Tests start from this accepted form and change
  // what they want refused.
  return {{"id", id},
          {"orgId", "o1"},
          {"type", "user_post"},
          {"authorUid", "u1"},
          {"authorName", "Léa Dubois"},
          {"authorPhotoURL", kPhoto},
          {"content", content},
          {"imageURL", nullptr},
          {"imagePath", nullptr},
          {"reactions", json::object()},
          {"reactionCounts", json::object()},
          {"createdAt", kServerTime},
          {"updatedAt", kServerTime}};
}

// A comment as the thread writes it, by Marc (u2).
json comment_form(const std::string& post, const std::string& id, const std::string& content) {
  // The picture is null because u2's seeded profile has none. The id and parentId must agree with
  // the path the comment is written to.
  return {{"id", id},
          {"orgId", "o1"},
          {"parentType", "post"},
          {"parentId", post},
          {"authorUid", "u2"},
          {"authorName", "Marc Petit"},
          {"authorPhotoURL", nullptr},
          {"content", content},
          {"reactions", json::object()},
          {"reactionCounts", json::object()},
          {"createdAt", kServerTime}};
}

// The client's reaction toggle: the uid in or out of the list, the count by one.
json reaction(const std::string& emoji, const std::string& uid, bool add) {
  // For ("🎉", "u2", true) this gives two field updates: reactions.🎉 gets an $arrayUnion of ["u2"]
  // and reactionCounts.🎉 an $increment of 1. Both travel in one write, because a count that moves
  // without its list is refused.
  const json uids = json::array({uid});
  return json::array(
      {update_field({"reactions", emoji}, {{add ? "$arrayUnion" : "$arrayRemove", uids}}),
       update_field({"reactionCounts", emoji}, {{"$increment", add ? 1 : -1}})});
}

// Gives each test its own data folder and its own server process. SetUp seeds the store, mints the
// tokens and then starts the server; the tests act through call() and the helpers built on it,
// naming the member whose token is sent. The order in SetUp matters, since the store may be seeded
// only while no server is running on it.
class WallHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = fresh_test_dir("wall");
    const json stored_time = {{"$timestamp", {{"seconds", 1'700'000'000}, {"nanoseconds", 0}}}};
    // u1 and u2 share a service, u3 and the inactive u4 belong to "north", a child of "sales", and
    // x1 lives in the other organisation. Neither seeded post has an authorUid: "win" is open to
    // the organisation, "private" names u2 as its whole audience.
    seed({
        {"orgs/o1", {{"name", "Acme"}}},
        {"orgs/o2", {{"name", "Other"}}},
        {"orgs/o1/services/sales", {{"name", "Ventes"}, {"parentId", nullptr}}},
        {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
        {"orgs/o1/users/u1",
         {{"displayName", "Léa Dubois"}, {"photoURL", kPhoto}, {"primaryServiceId", "tech"}}},
        {"orgs/o1/users/u2", {{"displayName", "Marc Petit"}, {"primaryServiceId", "tech"}}},
        {"orgs/o1/users/u3",
         {{"displayName", "Nora Vente"}, {"serviceIds", {"north"}}, {"primaryServiceId", "north"}}},
        {"orgs/o1/users/u4",
         {{"displayName", "Ancien Membre"}, {"isActive", false}, {"primaryServiceId", "north"}}},
        {"orgs/o2/users/x1", {{"displayName", "Zoé Autre"}}},
        {"orgs/o1/wallPosts/win",
         {{"id", "win"},
          {"orgId", "o1"},
          {"type", "quiz_win"},
          {"authorName", "Marc Petit"},
          {"gameName", "Quiz"},
          {"amountWon", 45},
          {"content", "Marc gagne le quiz"},
          {"reactions", json::object()},
          {"reactionCounts", json::object()},
          {"createdAt", stored_time}}},
        {"orgs/o1/wallPosts/private",
         {{"id", "private"},
          {"orgId", "o1"},
          {"type", "pronostic_cycle_winner"},
          {"visibleToUids", {"u2"}},
          {"reactions", json::object()},
          {"reactionCounts", json::object()},
          {"createdAt", stored_time}}},
    });
    // A token is tied to one organisation. u4 gets none, so call() cannot be used in that member's
    // name.
    for (const char* uid : {"u1", "u2", "u3"}) tokens_[uid] = mint_token(data_dir_, uid, "o1");
    tokens_["x1"] = mint_token(data_dir_, "x1", "o2");
    // Started last, on the folder seeded above. Because the folder is passed in, ServerProcess
    // does not delete it and TearDown has to.
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  void TearDown() override {
    // The process must be gone before its folder is removed.
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  void seed(const SeedDocuments& documents) { seed_documents(data_dir_, documents); }

  json call(const std::string& name, const json& body, const std::string& uid) {
    // tokens_.at() throws for a uid without a token, so a mistyped member fails the test instead
    // of sending an empty one.
    auto answer = http_request(
        server_->port(), "POST", "/v1/" + name, body.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    // With exceptions turned off, an answer that is not JSON becomes a discarded value. The HTTP
    // status is dropped; tests judge by the error code in the body.
    return json::parse(answer.body, nullptr, false);
  }

  static std::string code_of(const json& answer) { return error_code(answer); }

  std::string commit(const json& write, const std::string& uid) {
    // Sends a single write as a whole commit, so the code returned belongs to that write.
    return code_of(call("commit", {{"writes", {write}}}, uid));
  }
  std::string create(const std::string& path, const json& data, const std::string& uid) {
    // The precondition makes this a create: the document must not exist yet, where a bare set
    // could replace it.
    return commit(
        {{"op", "set"}, {"path", path}, {"data", data}, {"precondition", {{"exists", false}}}},
        uid);
  }
  std::string update(const std::string& path, const json& fields, const std::string& uid) {
    // Takes the fields as an array of update_field() results, so nested paths such as reactions.🎉
    // change without touching their neighbours.
    return commit({{"op", "update"}, {"path", path}, {"fields", fields}}, uid);
  }
  std::string remove(const std::string& path, const std::string& uid) {
    return commit({{"op", "delete"}, {"path", path}}, uid);
  }

  json data_at(const std::string& path, const std::string& uid) {
    const auto answer = call("get", {{"path", path}}, uid);
    // Null covers a refused read, a missing document and one without data alike. Tests that need
    // to tell a refusal apart check code_of() on the raw answer.
    return answer.contains("document") ? answer["document"].value("data", json(nullptr))
                                       : json(nullptr);
  }

  // Waits until `done` holds for the document's data (null when absent); returns the last data.
  json await(const std::string& path, const std::string& uid,
             const std::function<bool(const json&)>& done) {
    json seen = nullptr;
    // Up to 150 looks with 100 ms between them, so about 15 seconds plus the calls themselves.
    // Running out of tries is not a failure here: the last data goes back to the caller, whose own
    // expectation then reports it. A predicate that uses json::value() needs an existing document,
    // as value() throws on null.
    for (int i = 0; i < 150; ++i) {
      seen = data_at(path, uid);
      if (done(seen)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen;
  }

  json mentions_of(const std::string& uid, const std::string& org = "o1") {
    // Members list their own notifications with their own token, so `org` must be the organisation
    // that token was minted for: "o2" for x1.
    const json query = {{"collection", "orgs/" + org + "/users/" + uid + "/notifications"}};
    json found = json::array();
    const auto listed = call("query", {{"query", query}}, uid);
    EXPECT_TRUE(listed.contains("documents")) << listed;
    for (const auto& n : listed["documents"]) {
      // Other kinds of notification are left out, so that they cannot upset the counts the tests
      // expect.
      const auto type = n["data"].value("type", "");
      if (type == "mention_wall" || type == "mention_comment") found.push_back(n["data"]);
    }
    return found;
  }

  std::filesystem::path data_dir_;
  // Keyed by uid, filled in SetUp and read by call().
  std::map<std::string, std::string> tokens_;
  // Held by pointer so that it can start after seeding and be stopped ahead of the folder's
  // removal.
  std::unique_ptr<ServerProcess> server_;
};

// Spoils a valid post in one respect per case and expects a refusal, then checks the far side of
// the limits with posts that must pass.
TEST_F(WallHttp, PostsAreWrittenOnlyInTheMembersOwnNameAndShape) {
  struct Case {
    const char* name;
    std::function<void(json&)> forge;
  };
  // "blank text and no picture" needs nothing but empty content, since the form's imageURL is
  // already null; p3 below shows the same empty text accepted with a picture.
  const std::vector<Case> refused = {
      {"in another member's name", [](json& p) { p["authorUid"] = "u2"; }},
      {"another author name", [](json& p) { p["authorName"] = "La Direction"; }},
      {"another picture", [](json& p) { p["authorPhotoURL"] = "https://evil.example/x.png"; }},
      {"a backend type", [](json& p) { p["type"] = "quiz_win"; }},
      {"an id that is not the document's", [](json& p) { p["id"] = "other"; }},
      {"another organisation", [](json& p) { p["orgId"] = "o2"; }},
      {"141 characters", [](json& p) { p["content"] = std::string(141, 'a'); }},
      {"blank text and no picture", [](json& p) { p["content"] = ""; }},
      {"untrimmed text", [](json& p) { p["content"] = " Salut"; }},
      {"a control character", [](json& p) { p["content"] = std::string("a\x07z"); }},
      {"a comment count", [](json& p) { p["commentCount"] = 99; }},
      {"a restricted audience", [](json& p) { p["visibleToUids"] = {"u1"}; }},
      {"reactions at birth",
       [](json& p) {
         // List and count agree, one uid and a count of 1, so a mismatch between them cannot be
         // what gets this refused.
         p["reactions"] = {{"😀", {"u2"}}};
         p["reactionCounts"] = {{"😀", 1}};
       }},
      {"the client's clock",
       [](json& p) {
         // A well-formed time, refused because it is the client's and not the server-time marker.
         p["createdAt"] = {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}};
       }},
      {"a javascript: picture", [](json& p) { p["imageURL"] = "javascript:alert(1)"; }},
      {"a data: picture", [](json& p) { p["imageURL"] = "data:image/svg+xml,<svg/>"; }},
      {"an uploaded picture path", [](json& p) { p["imagePath"] = "orgs/o1/x"; }},
      {"an extra field", [](json& p) { p["pinned"] = true; }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case keeps one forgery from leaking into the next. The path can be
    // reused because a refused create leaves no document there.
    auto post = post_form("forged");
    c.forge(post);
    EXPECT_EQ(create("orgs/o1/wallPosts/forged", post, "u1"), "permission-denied");
  }
  // Another organisation's wall is out of reach, for writing and reading alike.
  auto foreign = post_form("f1");
  // Made to match the path, so that what remains wrong is u1 writing outside her own organisation.
  foreign["orgId"] = "o2";
  EXPECT_EQ(create("orgs/o2/wallPosts/f1", foreign, "u1"), "permission-denied");
  EXPECT_EQ(code_of(call("query", {{"query", {{"collection", "orgs/o1/wallPosts"}}}}, "x1")),
            "permission-denied");

  // Accepted: a plain post, 140 characters of emoji, a GIF alone.
  EXPECT_EQ(create("orgs/o1/wallPosts/p1", post_form("p1"), "u1"), "ok");
  std::string emoji;
  // The limit counts characters, not bytes: 140 of these take 560 bytes in UTF-8 and pass, while
  // 141 plain letters above are refused.
  for (int i = 0; i < 140; ++i) emoji += "😀";
  EXPECT_EQ(create("orgs/o1/wallPosts/p2", post_form("p2", emoji), "u1"), "ok");
  // Empty text is accepted once there is a picture.
  auto gif = post_form("p3", "");
  gif["imageURL"] = "https://media.giphy.com/media/abc/giphy.gif";
  EXPECT_EQ(create("orgs/o1/wallPosts/p3", gif, "u1"), "ok");
}

// Sends updates that must be refused first, then the genuine ones in an order that leaves a known
// reaction list and count.
TEST_F(WallHttp, OnlyAuthorsEditAndDeleteAndEveryoneReactsOnlyForThemselves) {
  ASSERT_EQ(create("orgs/o1/wallPosts/p1", post_form("p1"), "u1"), "ok");
  const std::string p1 = "orgs/o1/wallPosts/p1";
  // The caller is part of the case, because the same update can be right from one member and wrong
  // from another.
  struct Case {
    const char* name;
    const char* caller;
    const char* path;
    json fields;
  };
  // A valid edit carries content and updatedAt together, and a valid toggle moves one emoji's list
  // and count by one for the caller. The rows keep to these shapes apart from the point they test;
  // for instance "a count of +2" adds u2 properly but increments by 2. A lone field is wrapped in
  // json::array so that it stays a list of one.
  const std::vector<Case> refused = {
      {"another member edits the text",
       "u2",
       "orgs/o1/wallPosts/p1",
       {update_field({"content"}, "Piraté"), update_field({"updatedAt"}, kServerTime)}},
      {"the author renames themselves", "u1", "orgs/o1/wallPosts/p1",
       json::array({update_field({"authorName"}, "La Direction")})},
      {"the author sets a comment count", "u1", "orgs/o1/wallPosts/p1",
       json::array({update_field({"commentCount"}, 40)})},
      {"a blank edit",
       "u1",
       "orgs/o1/wallPosts/p1",
       {update_field({"content"}, ""), update_field({"updatedAt"}, kServerTime)}},
      {"a reaction in another member's name", "u2", "orgs/o1/wallPosts/p1",
       reaction("😀", "u1", true)},
      {"a count of +2",
       "u2",
       "orgs/o1/wallPosts/p1",
       {update_field({"reactions", "😀"}, {{"$arrayUnion", {"u2"}}}),
        update_field({"reactionCounts", "😀"}, {{"$increment", 2}})}},
      {"a count without the list", "u2", "orgs/o1/wallPosts/p1",
       json::array({update_field({"reactionCounts", "😀"}, {{"$increment", 1}})})},
      {"a removal never added", "u2", "orgs/o1/wallPosts/p1", reaction("😀", "u2", false)},
      {"two emoji in one write",
       "u2",
       "orgs/o1/wallPosts/p1",
       {update_field({"reactions", "😀"}, {{"$arrayUnion", {"u2"}}}),
        update_field({"reactionCounts", "😀"}, {{"$increment", 1}}),
        update_field({"reactions", "🎉"}, {{"$arrayUnion", {"u2"}}}),
        update_field({"reactionCounts", "🎉"}, {{"$increment", 1}})}},
      {"a reaction key that is text", "u2", "orgs/o1/wallPosts/p1", reaction("a b", "u2", true)},
      {"a backend post's text",
       "u1",
       "orgs/o1/wallPosts/win",
       {update_field({"content"}, "Moi aussi"), update_field({"updatedAt"}, kServerTime)}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(update(c.path, c.fields, c.caller), "permission-denied");
  }
  EXPECT_EQ(remove(p1, "u2"), "permission-denied");
  // The seeded post shows u2's display name but has no authorUid, and the name gives no right to
  // delete it.
  EXPECT_EQ(remove("orgs/o1/wallPosts/win", "u2"), "permission-denied");

  // The genuine toggles; a second add of the same emoji would count twice and is refused.
  EXPECT_EQ(update(p1, reaction("👍🏽", "u2", true), "u2"), "ok");
  EXPECT_EQ(update(p1, reaction("👍🏽", "u2", true), "u2"), "permission-denied");
  EXPECT_EQ(update(p1, reaction("👍🏽", "u1", true), "u1"), "ok");
  EXPECT_EQ(update(p1, reaction("👍🏽", "u2", false), "u2"), "ok");
  // A post whose text no member may edit still takes reactions.
  EXPECT_EQ(update("orgs/o1/wallPosts/win", reaction("🎉", "u2", true), "u2"), "ok");
  // u2 adds, the repeat is refused, u1 adds and u2 withdraws: the list ends as u1 alone and the
  // count as 1 + 1 - 1 = 1. It is read by u3, who took no part.
  const auto post = data_at(p1, "u3");
  EXPECT_EQ(post["reactions"]["👍🏽"], json({"u1"}));
  EXPECT_EQ(post["reactionCounts"]["👍🏽"], 1);

  // The same pair of fields that was refused from u2 passes from the author.
  EXPECT_EQ(update(p1,
                   {update_field({"content"}, "Bonne semaine !"),
                    update_field({"updatedAt"}, kServerTime)},
                   "u1"),
            "ok");
  EXPECT_EQ(remove(p1, "u1"), "ok");
}

// The seeded "private" post names u2 alone. Reading it by path is refused to others, whereas a
// listing succeeds and leaves it out.
TEST_F(WallHttp, RestrictedPostsReachOnlyTheirAudience) {
  EXPECT_EQ(code_of(call("get", {{"path", "orgs/o1/wallPosts/private"}}, "u1")),
            "permission-denied");
  EXPECT_FALSE(data_at("orgs/o1/wallPosts/private", "u2").is_null());
  // The limit of 50 is far above the two seeded posts, so a post missing from the answer was
  // withheld and not cut off.
  const json query = {{"collection", "orgs/o1/wallPosts"},
                      {"orderBy", {{{"field", {"createdAt"}}, {"direction", "desc"}}}},
                      {"limit", 50}};
  std::set<std::string> seen_by_u1;
  const auto listed = call("query", {{"query", query}}, "u1");
  ASSERT_TRUE(listed.contains("documents")) << listed;
  for (const auto& d : listed["documents"]) {
    seen_by_u1.insert(d["id"].get<std::string>());
  }
  // Comparing the whole set catches both a leaked private post and a missing open one.
  EXPECT_EQ(seen_by_u1, std::set<std::string>({"win"}));
  EXPECT_EQ(create("orgs/o1/wallPosts/private/comments/c1", comment_form("private", "c1", "Hein ?"),
                   "u2"),
            "ok");
  // Rewritten with u3's own uid and name, so that being outside the audience is what gets it
  // refused.
  auto outsider = comment_form("private", "c2", "Je vois tout");
  outsider["authorUid"] = "u3";
  outsider["authorName"] = "Nora Vente";
  EXPECT_EQ(create("orgs/o1/wallPosts/private/comments/c2", outsider, "u3"), "permission-denied");

  // Its thread is the audience's too: read by id, or listed, by someone outside it.
  EXPECT_FALSE(data_at("orgs/o1/wallPosts/private/comments/c1", "u2").is_null());
  EXPECT_EQ(code_of(call("get", {{"path", "orgs/o1/wallPosts/private/comments/c1"}}, "u3")),
            "permission-denied");
  // c1 exists by now, so an empty list means it was held back. Unlike the read by id, the listing
  // itself is answered without an error.
  const auto thread =
      call("query", {{"query", {{"collection", "orgs/o1/wallPosts/private/comments"}}}}, "u3");
  ASSERT_TRUE(thread.contains("documents")) << thread;
  EXPECT_TRUE(thread["documents"].empty()) << thread;
}

// Follows one comment from creation to deletion and checks what the backend does in its wake: the
// count on the post and the notices to mentioned members. Both appear after the commit has been
// answered, so they are polled for.
TEST_F(WallHttp, CommentsAreCountedByTheBackendAndMentionsStayInTheOrganisation) {
  ASSERT_EQ(create("orgs/o1/wallPosts/p1", post_form("p1"), "u1"), "ok");
  const std::string comments = "orgs/o1/wallPosts/p1/comments/";
  struct Case {
    const char* name;
    std::function<void(json&)> forge;
  };
  // "another author name" keeps u2's uid and changes the name alone, so the name is checked
  // against the profile and not merely for being present.
  const std::vector<Case> refused = {
      {"in another member's name", [](json& c) { c["authorUid"] = "u1"; }},
      {"another author name", [](json& c) { c["authorName"] = "Léa Dubois"; }},
      {"a parent that is not the path's", [](json& c) { c["parentId"] = "win"; }},
      {"a gift parent", [](json& c) { c["parentType"] = "gift"; }},
      {"141 characters", [](json& c) { c["content"] = std::string(141, 'b'); }},
      {"blank", [](json& c) { c["content"] = ""; }},
      {"reactions at birth",
       [](json& c) {
         c["reactions"] = {{"😀", {"u1"}}};
       }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // The same form with other text is accepted as c1 below, which pins each refusal on its
    // forgery.
    auto comment = comment_form("p1", "forged", "Coucou");
    c.forge(comment);
    EXPECT_EQ(create(comments + "forged", comment, "u2"), "permission-denied");
  }
  // Form and path agree here; what is missing is the post, and the answer is not-found instead of
  // permission-denied.
  EXPECT_EQ(
      create("orgs/o1/wallPosts/ghost/comments/c1", comment_form("ghost", "c1", "Allô"), "u2"),
      "not-found");

  // Mentions: Léa by name, the sales service (Nora, in a sub-service; not the inactive member),
  // a member of another organisation, the author herself.
  const std::string text = "@Léa_Dubois, @service_Ventes @Zoé_Autre @Marc_Petit";
  ASSERT_EQ(create(comments + "c1", comment_form("p1", "c1", text), "u2"), "ok");
  // A client that still sends the old second write cannot move the count.
  EXPECT_EQ(update("orgs/o1/wallPosts/p1",
                   json::array({update_field({"commentCount"}, {{"$increment", 1}})}), "u2"),
            "permission-denied");
  // A post without commentCount reads as 0 here, so polling goes on until the backend has written
  // 1.
  auto post = await("orgs/o1/wallPosts/p1", "u1",
                    [](const json& p) { return p.value("commentCount", 0) == 1; });
  EXPECT_EQ(post["commentCount"], 1);
  for (const char* uid : {"u1", "u3"}) {
    SCOPED_TRACE(uid);
    json found = json::array();
    // Stops at the first notice, or after 100 looks, about 10 seconds.
    for (int i = 0; i < 100 && found.empty(); ++i) {
      found = mentions_of(uid);
      if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Must be an ASSERT: found[0] is read next, and an empty list has no such element.
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["type"], "mention_comment");
    EXPECT_EQ(found[0]["data"]["parentId"], "p1");
    EXPECT_EQ(found[0]["body"], "Marc Petit t'a mentionné dans un commentaire.");
  }
  // Looked at after the two expected notices have arrived, so that an empty list is not just a
  // look taken too early.
  EXPECT_TRUE(mentions_of("u2").empty());
  EXPECT_TRUE(mentions_of("x1", "o2").empty());

  // Only the comment's author edits or deletes it; the count follows the deletion.
  EXPECT_EQ(update(comments + "c1",
                   {update_field({"content"}, "Modifié"), update_field({"updatedAt"}, kServerTime)},
                   "u1"),
            "permission-denied");
  EXPECT_EQ(remove(comments + "c1", "u1"), "permission-denied");
  // Reacting to someone else's comment is allowed even though editing or deleting it is not.
  EXPECT_EQ(update(comments + "c1", reaction("❤️", "u1", true), "u1"), "ok");
  EXPECT_EQ(remove(comments + "c1", "u2"), "ok");
  // The default is -1 this time: with 0, a post that had lost its commentCount would pass for one
  // counted down to zero.
  post = await("orgs/o1/wallPosts/p1", "u1",
               [](const json& p) { return p.value("commentCount", -1) == 0; });
  EXPECT_EQ(post["commentCount"], 0);
}

// The first text names u2, a member of another organisation and the author herself, and one notice
// must come of it. The edit then names u2 again and u3 for the first time.
TEST_F(WallHttp, PostMentionsTellEachMemberOnce) {
  auto post = post_form("p1", "Merci @Marc_Petit et @Zoé_Autre ! cc @Léa_Dubois");
  ASSERT_EQ(create("orgs/o1/wallPosts/p1", post, "u1"), "ok");
  json found = json::array();
  // Notices are written after the commit is answered, so the inbox is polled for up to about 10
  // seconds.
  for (int i = 0; i < 100 && found.empty(); ++i) {
    found = mentions_of("u2");
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0]["type"], "mention_wall");
  EXPECT_EQ(found[0]["data"]["parentId"], "p1");
  EXPECT_TRUE(mentions_of("u1").empty());
  EXPECT_TRUE(mentions_of("x1", "o2").empty());

  // A reaction tells nobody; an edit tells whom it newly names, and nobody twice. Events are
  // handled in commit order, so once the edit's notice is there the reaction's has been handled.
  ASSERT_EQ(update("orgs/o1/wallPosts/p1", reaction("🎉", "u3", true), "u3"), "ok");
  ASSERT_EQ(update("orgs/o1/wallPosts/p1",
                   {update_field({"content"}, "Merci @Marc_Petit et @Nora_Vente !"),
                    update_field({"updatedAt"}, kServerTime)},
                   "u1"),
            "ok");
  // Waiting for u3's notice also settles the check on u2: once the edit has been handled, a
  // repeated notice would be there to see.
  for (int i = 0; i < 100 && mentions_of("u3").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(mentions_of("u3").size(), 1U);
  // u2 is named in both versions of the text and must still have one notice.
  EXPECT_EQ(mentions_of("u2").size(), 1U);
}

// Writes a member's read status as its owner and as a colleague, with good and bad values, and
// checks that the refused writes changed nothing.
TEST_F(WallHttp, ReadStatusBelongsToItsMember) {
  const std::string mine = "orgs/o1/users/u1/meta/wallReadStatus";
  // With merge set, the write adds to the document or creates it, so the first call needs no
  // document in place.
  const auto merge = [&](const std::string& path, const json& seen, const std::string& uid) {
    return commit({{"op", "set"}, {"path", path}, {"data", {{"seen", seen}}}, {"merge", true}},
                  uid);
  };
  // Missing at first: readable from the path.
  EXPECT_EQ(code_of(call("get", {{"path", mine}}, "u1")), "ok");
  EXPECT_EQ(merge(mine, {{"p1", 3}}, "u1"), "ok");
  // The owner is held to the value's form too: a negative number and, next, text are refused.
  EXPECT_EQ(merge(mine, {{"p1", -1}}, "u1"), "permission-denied");
  EXPECT_EQ(merge(mine, {{"p1", "beaucoup"}}, "u1"), "permission-denied");
  // The value 1 is a valid one, so the refusal comes from u2 writing to u1's path.
  EXPECT_EQ(merge(mine, {{"p1", 1}}, "u2"), "permission-denied");
  EXPECT_EQ(code_of(call("get", {{"path", mine}}, "u2")), "permission-denied");
  // Still the 3 from the accepted write, after three refused attempts to replace it.
  EXPECT_EQ(data_at(mine, "u1")["seen"]["p1"], 3);
}

}  // namespace
}  // namespace quorvel::testing

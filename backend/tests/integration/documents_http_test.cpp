// The document endpoints over real sockets: access rules and tenancy, field paths and transforms,
// bad input, and the check-in race.
#include "documents_fixture.h"

#include <chrono>
#include <thread>

namespace quorvel::testing {
namespace {

using DocumentsHttp = DocumentsFixture;

// A commit updating fields of u1's profile.
std::string profile_update(const nlohmann::json& fields) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [path, value] : fields.items()) {
    // The path is a list with a single segment, so a field name is taken whole, even with a dot in
    // it.
    list.push_back({{"path", nlohmann::json::array({path})}, {"value", value}});
  }
  return nlohmann::json{
      {"writes", {{{"op", "update"}, {"path", "orgs/o1/users/u1"}, {"fields", list}}}}}
      .dump();
}

// Makes exactly count distinct keys of exactly key_bytes bytes, to sit on a limit or just over it.
// The number is padded with 'k': key 7 at 8 bytes is "7kkkkkkk". key_bytes must be at least the
// number of digits of the largest index, since the subtraction below is unsigned.
std::string features_seen(std::size_t count, std::size_t key_bytes) {
  nlohmann::json seen = nlohmann::json::object();
  for (std::size_t i = 0; i < count; ++i) {
    auto key = std::to_string(i);
    seen[key + std::string(key_bytes - key.size(), 'k')] = true;
  }
  return profile_update({{"featuresSeen", seen}});
}

// Runs a table of calls against one server, then reads the profile back. The cases share its state
// and run in the order written, so an accepted write is visible to those after it.
TEST_F(DocumentsHttp, AccessRulesAndTenancy) {
  // who is a short label that the loop turns into a token, and code is the expected error code, or
  // "ok".
  struct Case {
    std::string name;
    std::string endpoint;
    std::string body;
    std::string who;  // u1, u2, x, none, bad
    std::string code;
  };
  // Start of an address for a stored file. The cases append the file's path with its slashes
  // encoded as %2F, then a token.
  const std::string storage = "http://localhost:8787/v1/storage/o/";
  // Several cases come in pairs that differ in one respect. Reading one's own missing check-in is
  // "ok", while the same id read by u2 is refused, so the refusal does not depend on the document
  // existing. For featuresSeen, 100 keys of 64 bytes pass, while 101 short keys and a single key
  // of 65 bytes each break one limit alone.
  const std::vector<Case> cases{
      {"own profile", "get", R"({"path":"orgs/o1/users/u1"})", "u1", "ok"},
      {"own organisation", "get", R"({"path":"orgs/o1"})", "u1", "ok"},
      {"another organisation", "get", R"({"path":"orgs/o1/users/u1"})", "x", "permission-denied"},
      {"anonymous", "get", R"({"path":"orgs/o1/users/u1"})", "none", "permission-denied"},
      {"bad token", "get", R"({"path":"orgs/o1/users/u1"})", "bad", "unauthenticated"},
      {"unknown collection", "get", R"({"path":"orgs/o1/secrets/s"})", "u1", "permission-denied"},
      {"own missing check-in", "get", R"({"path":"orgs/o1/checkins/u1_2020-W01"})", "u1", "ok"},
      {"another member's check-in", "get", R"({"path":"orgs/o1/checkins/u1_2020-W01"})", "u2",
       "permission-denied"},
      {"own check-ins", "query",
       R"({"query":{"collection":"orgs/o1/checkins","where":[{"field":"userId","op":"==","value":"u1"}]}})",
       "u1", "ok"},
      {"everyone's check-ins", "query", R"({"query":{"collection":"orgs/o1/checkins"}})", "u1",
       "permission-denied"},
      {"another manager's scope", "get", R"({"path":"orgs/o1/managerScopes/u3"})", "u1",
       "permission-denied"},
      {"own missing scope", "get", R"({"path":"orgs/o1/managerScopes/u1"})", "u1", "ok"},
      {"another member's ledger", "query", R"({"query":{"collection":"orgs/o1/users/u1/ledger"}})",
       "u2", "permission-denied"},
      {"write a ledger entry", "commit",
       R"({"writes":[{"op":"set","path":"orgs/o1/users/u1/ledger/l2","data":{"amount":5}}]})", "u1",
       "permission-denied"},
      {"own pseudo", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Marie B"},{"path":"updatedAt","value":{"$serverTimestamp":true}}]}]})",
       "u1", "ok"},
      {"pseudo too short", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":" a "}]}]})",
       "u1", "permission-denied"},
      {"own role", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"role","value":"admin"}]}]})",
       "u1", "permission-denied"},
      {"own balance", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"dovoVodir","value":{"$increment":100}}]}]})",
       "u1", "permission-denied"},
      {"client clock as updatedAt", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"updatedAt","value":{"$timestamp":{"seconds":1,"nanoseconds":0}}}]}]})",
       "u1", "permission-denied"},
      {"another profile", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u2","fields":[{"path":"pseudo","value":"Hacked"}]}]})",
       "u1", "permission-denied"},
      {"create a profile", "commit",
       R"({"writes":[{"op":"set","path":"orgs/o1/users/u9","data":{"pseudo":"New"}}]})", "u1",
       "permission-denied"},
      {"clear own celebration", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/wallets/u1","fields":[{"path":"pendingCelebration","value":null}]}]})",
       "u1", "ok"},
      {"raise own wallet balance", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/wallets/u1","fields":[{"path":"balance","value":99}]}]})",
       "u1", "permission-denied"},
      {"mark notification read", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1/notifications/n1","fields":[{"path":"isRead","value":true},{"path":"readAt","value":{"$serverTimestamp":true}}]}]})",
       "u1", "ok"},
      {"mark notification unread", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1/notifications/n1","fields":[{"path":"isRead","value":false}]}]})",
       "u1", "permission-denied"},
      {"another member's notification", "commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1/notifications/n1","fields":[{"path":"isRead","value":true}]}]})",
       "u2", "permission-denied"},
      {"delete own notification", "commit",
       R"({"writes":[{"op":"delete","path":"orgs/o1/users/u1/notifications/n1"}]})", "u1",
       "permission-denied"},
      // Photos: only the member's own stored files.
      {"own stored photo", "commit",
       profile_update(
           {{"photoURL", storage + "orgs%2Fo1%2Fusers%2Fu1%2Favatar%2Fa.png?token=Abc_-9"},
            {"photoPath", "orgs/o1/users/u1/avatar/a.png"}}),
       "u1", "ok"},
      {"photo removed", "commit", profile_update({{"photoURL", nullptr}, {"photoPath", nullptr}}),
       "u1", "ok"},
      {"script as photo address", "commit", profile_update({{"photoURL", "javascript:alert(1)"}}),
       "u1", "permission-denied"},
      {"photo on another site", "commit",
       profile_update({{"photoURL", "https://tracker.example/pixel.png"}}), "u1",
       "permission-denied"},
      {"another member's stored photo", "commit",
       profile_update({{"photoURL", storage + "orgs%2Fo1%2Fusers%2Fu2%2Favatar%2Fa.png?token=x"}}),
       "u1", "permission-denied"},
      {"photo address leaving the folder", "commit",
       profile_update({{"photoURL", storage + "orgs%2Fo1%2Fusers%2Fu1%2F..%2Fu2%2Fa.png?token=x"}}),
       "u1", "permission-denied"},
      {"photo address with more after the token", "commit",
       profile_update(
           {{"photoURL", storage + "orgs%2Fo1%2Fusers%2Fu1%2Fa.png?token=x\"onerror=\"alert(1)"}}),
       "u1", "permission-denied"},
      {"another member's photo path", "commit",
       profile_update({{"photoPath", "orgs/o1/users/u2/avatar/a.png"}}), "u1", "permission-denied"},
      {"photo path that is not text", "commit", profile_update({{"photoPath", 12}}), "u1",
       "permission-denied"},
      // featuresSeen stays small: every colleague reads it with the profile.
      {"features seen at the limits", "commit", features_seen(100, 64), "u1", "ok"},
      {"too many features seen", "commit", features_seen(101, 8), "u1", "permission-denied"},
      {"feature key too long", "commit", features_seen(1, 65), "u1", "permission-denied"},
  };
  for (const auto& c : cases) {
    // "bad" is a valid token with one character added, so it is presented but cannot be verified,
    // which gives unauthenticated. "none" ends as an empty string, for which call() sends no
    // header, and that gives permission-denied.
    const std::string token = c.who == "u1"    ? token_u1_
                              : c.who == "u2"  ? token_u2_
                              : c.who == "x"   ? token_x_
                              : c.who == "bad" ? token_u1_ + "x"
                                               : std::string();
    auto [status, answer] = call(c.endpoint, c.body, token);
    EXPECT_EQ(error_code(answer), c.code) << c.name << ": " << answer.dump();
    // Needed beside the code: error_code() also says "ok" for an answer it cannot read.
    if (c.code == "ok") EXPECT_EQ(status, 200) << c.name;
    if (c.code == "permission-denied") EXPECT_EQ(status, 403) << c.name;
  }
  // The refused writes changed nothing.
  auto [status, profile] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  // The role and the balance keep their seeded values in spite of the attempts to set "admin" and
  // to add 100.
  EXPECT_EQ(profile["document"]["data"]["role"], "member");
  EXPECT_EQ(profile["document"]["data"]["dovoVodir"], 10);
  // The one accepted change of pseudo is there, and neither the too short " a " nor another value
  // has replaced it.
  EXPECT_EQ(profile["document"]["data"]["pseudo"], "Marie B");
}

// Covers field paths given as lists of segments and the time written by the server. The seeded
// profile has no featuresSeen, so the update also has to create the map around the new keys.
TEST_F(DocumentsHttp, EmojiFieldPathsAndServerTimestamps) {
  auto [status, answer] =
      call("commit", R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[
      {"path":["featuresSeen","😀"],"value":true},{"path":["featuresSeen","a.b"],"value":true},
      {"path":"updatedAt","value":{"$serverTimestamp":true}}]}]})",
           token_u1_);
  // Fatal, because the comparisons below need the commitTime of a successful commit.
  ASSERT_EQ(status, 200) << answer.dump();
  auto [s2, read] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  const auto& document = read["document"];
  // Compares the whole map: "a.b" has to be one key, not a "b" nested in an "a", and nothing else
  // may have been added.
  EXPECT_EQ(document["data"]["featuresSeen"], (nlohmann::json{{"😀", true}, {"a.b", true}}));
  // The marker is replaced by the time of the commit itself, so the field, the document's
  // updateTime and the answer carry one and the same value, to the last digit.
  EXPECT_EQ(document["data"]["updatedAt"], answer["commitTime"]);
  EXPECT_EQ(document["updateTime"], answer["commitTime"]);
  EXPECT_EQ(document["id"], "u1");
}

// Malformed requests are sent with u1's valid token and mostly to u1's own profile, so they fail
// on their form and not on access. The answer is 400 with invalid-argument, unlike the 403 of a
// refused right.
TEST_F(DocumentsHttp, BadInputIsRefusedAndWritesNothing) {
  // The cases go from the outside in: text that is not JSON, bytes that are not UTF-8, an unknown
  // operation, an unknown $ marker, an empty path segment, 40 nested arrays, an empty list of
  // writes, an extra key. Then come queries, with eleven values for "in", and last a get on a
  // collection and a body that is not an object.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"commit", "{"},
      {"commit",
       "{\"writes\":[{\"op\":\"update\",\"path\":\"orgs/o1/users/"
       "u1\",\"fields\":[{\"path\":\"pseudo\",\"value\":\"\xff\xfe\"}]}]}"},
      {"commit", R"({"writes":[{"op":"upsert","path":"orgs/o1/users/u1"}]})"},
      {"commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":{"$weird":1}}]}]})"},
      {"commit",
       R"({"writes":[{"op":"update","path":"orgs//users/u1","fields":[{"path":"pseudo","value":"abc"}]}]})"},
      {"commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":)" +
           std::string(40, '[') + std::string(40, ']') + "}]}]}"},
      {"commit", R"({"writes":[]})"},
      {"commit",
       R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Nouveau"}]}],"extra":true})"},
      {"query",
       R"({"query":{"collection":"orgs/o1/users","where":[{"field":"a","op":"in","value":[1,2,3,4,5,6,7,8,9,10,11]}]}})"},
      {"query",
       R"({"query":{"collection":"orgs/o1/users","where":[{"field":"a","op":">","value":1}]}})"},
      {"get", R"({"path":"orgs/o1/users"})"},
      {"get", R"([1,2])"},
  };
  for (const auto& [endpoint, body] : cases) {
    auto [status, answer] = call(endpoint, body, token_u1_);
    EXPECT_EQ(status, 400) << body;
    // The body is printed on failure because the cases have no names.
    EXPECT_EQ(error_code(answer), "invalid-argument") << body;
    EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
  }
  // A document over 1 MiB.
  const std::string big(std::size_t{1100} * 1024, 'x');
  auto [status, answer] = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":")" +
          big + "\"}]}]}",
      token_u1_);
  // Only the code is checked here, not the status as in the table above.
  EXPECT_EQ(error_code(answer), "invalid-argument");
  auto [s2, read] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  // Still the seeded value. The request with the extra key holds an otherwise well-formed update
  // to "Nouveau", which would show up here if it had been applied before the refusal.
  EXPECT_EQ(read["document"]["data"]["pseudo"], "Marie");
}

TEST_F(DocumentsHttp, RacingCheckinTransactionsCreateExactlyOne) {
  // Both clients read "absent" before either commits; one create wins, the other is aborted,
  // retries, sees the document and stops.
  const std::string path = nlohmann::json::parse(checkin_write("u1"))["path"];
  // Both transactions are begun and have done their read before the first thread starts. Were one
  // to commit earlier, the other would read an existing document and there would be no race.
  std::string transactions[2];
  for (auto& t : transactions) {
    auto [status, begun] = call("beginTransaction", "{}", token_u1_);
    ASSERT_EQ(status, 200);
    t = begun["transaction"];
    auto [s2, read] = call("get",
                           std::string(R"({"path":")")
                               .append(path)
                               .append(R"(","transaction":")")
                               .append(t)
                               .append("\"}"),
                           token_u1_);
    // Confirms the starting point of the race: each transaction has seen the document as absent.
    ASSERT_EQ(read["document"]["exists"], false);
  }
  // Each thread writes to its own slot and the slots are read only after the joins, so no lock is
  // needed.
  std::pair<int, nlohmann::json> outcomes[2];
  std::thread racers[2];
  for (int i = 0; i < 2; ++i) {
    // i is captured by value because the loop changes it while the threads run; the rest can be
    // taken by reference since it outlives the joins.
    racers[i] = std::thread([&, i] {
      outcomes[i] = call(
          "commit",
          R"({"transaction":")" + transactions[i] + R"(","writes":[)" + checkin_write("u1") + "]}",
          token_u1_);
    });
  }
  for (auto& r : racers) r.join();
  // Either thread may win, so the test counts successes instead of naming the winner. Two would
  // mean a check-in was overwritten, none that both were turned away.
  const int winners = (outcomes[0].first == 200 ? 1 : 0) + (outcomes[1].first == 200 ? 1 : 0);
  EXPECT_EQ(winners, 1) << outcomes[0].second.dump() << outcomes[1].second.dump();
  const auto& loser = outcomes[0].first == 200 ? outcomes[1].second : outcomes[0].second;
  // "aborted" tells the client that its transaction met a conflict and may be run again, unlike
  // the "already-exists" expected further down.
  EXPECT_EQ(error_code(loser), "aborted");
  auto [s3, again] = call("get", R"({"path":")" + path + "\"}", token_u1_);
  EXPECT_EQ(again["document"]["exists"], true);
  // A plain second create is refused too.
  auto [s4, second] = call(
      "commit", "{\"writes\":[" + checkin_write("u1", R"({"exists":false})") + "]}", token_u1_);
  // No transaction here: the precondition exists:false fails against the stored document, and
  // trying again would not help.
  EXPECT_EQ(error_code(second), "already-exists");
  // The filter on userId is required: a query for the whole collection is refused to a member.
  auto [s5, list] = call(
      "query",
      R"({"query":{"collection":"orgs/o1/checkins","where":[{"field":"userId","op":"==","value":"u1"}]}})",
      token_u1_);
  // Looks for a duplicate under another id, which the read by path above could not reveal.
  EXPECT_EQ(list["documents"].size(), 1U);
}

// Each case changes one aspect of a valid check-in and must be refused; the unchanged one is then
// accepted. That last step matters, since without it a mistake in the base form would make the
// whole table pass for the wrong reason.
TEST_F(DocumentsHttp, CheckinFieldsAreValidated) {
  auto valid = nlohmann::json::parse(checkin_write("u1"));
  struct Case {
    std::string name;
    std::function<void(nlohmann::json&)> change;
  };
  // The other fields keep their valid values. A score of 5 is refused because the answers still
  // average 4, and "sick" because the answers are still there. "s2" is refused because the profile
  // of u1 says "s1".
  const std::vector<Case> cases{
      {"answer out of range", [](auto& w) { w["data"]["answers"]["charge"] = 6; }},
      {"score not the mean", [](auto& w) { w["data"]["score"] = 5; }},
      {"unknown status", [](auto& w) { w["data"]["status"] = "party"; }},
      {"away with answers", [](auto& w) { w["data"]["status"] = "sick"; }},
      {"other member's id",
       [](auto& w) {
         // The path names u2 while userId and the token remain u1's. The word template is required
         // because w has a deduced type in this generic lambda.
         w["path"] = "orgs/o1/checkins/u2_" + w["data"]["weekKey"].template get<std::string>();
       }},
      {"client clock",
       [](auto& w) {
         // A time chosen by the client in place of the server's marker, in an otherwise
         // well-formed value.
         w["data"]["submittedAt"] = {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}};
       }},
      {"past week",
       [](auto& w) {
         // weekKey, path and id change together, so the refusal is not due to an id that disagrees
         // with its week.
         w["data"]["weekKey"] = "2020-W01";
         w["path"] = "orgs/o1/checkins/u1_2020-W01";
         w["data"]["id"] = "u1_2020-W01";
       }},
      {"service not from the profile", [](auto& w) { w["data"]["serviceId"] = "s2"; }},
      {"extra field", [](auto& w) { w["data"]["bonus"] = 100; }},
  };
  for (const auto& c : cases) {
    // A copy, so that valid reaches the end of the table unchanged.
    auto write = valid;
    c.change(write);
    auto [status, answer] = call("commit", nlohmann::json{{"writes", {write}}}.dump(), token_u1_);
    EXPECT_EQ(error_code(answer), "permission-denied") << c.name;
  }
  // The refused cases left nothing under this path that could get in the way of the creation.
  auto [status, answer] = call("commit", nlohmann::json{{"writes", {valid}}}.dump(), token_u1_);
  EXPECT_EQ(status, 200) << answer.dump();
  // The owner cannot change the score of a stored check-in; 5 would no longer be the mean of its
  // answers.
  auto update = R"({"writes":[{"op":"update","path":")" + valid["path"].get<std::string>() +
                R"(","fields":[{"path":"score","value":5}]}]})";
  auto [s2, refused] = call("commit", update, token_u1_);
  EXPECT_EQ(error_code(refused), "permission-denied");
}

// An origin is checked at two points: at the preflight, and again on the request itself, because a
// caller may send the request without a preflight.
TEST_F(DocumentsHttp, CorsAllowsConfiguredOriginsOnly) {
  // Sends what a browser sends before a cross-origin POST; a preflight carries no token, so the
  // origin alone has to decide.
  const auto preflight = [&](const std::string& origin) {
    return http_request(server_->port(), "OPTIONS", "/v1/get", "",
                        {"Origin: " + origin, "Access-Control-Request-Method: POST",
                         "Access-Control-Request-Headers: authorization, content-type"});
  };
  auto allowed = preflight("quorvel-app://localhost");
  EXPECT_EQ(allowed.status, 204);
  EXPECT_NE(allowed.headers.find("Access-Control-Allow-Origin: quorvel-app://localhost"),
            std::string::npos);
  // The token travels in this header, so a browser would hold back the real request if the
  // preflight did not allow it.
  EXPECT_NE(allowed.headers.find("Authorization"), std::string::npos);
  EXPECT_EQ(preflight("https://evil.example").status, 403);
  // The server's own address counts as an allowed origin although it is not the app's.
  auto same_origin =
      http_request(server_->port(), "POST", "/v1/get", R"({"path":"orgs/o1"})",
                   {"Origin: http://127.0.0.1", "Authorization: Bearer " + token_u1_});
  EXPECT_EQ(same_origin.status, 200);
  // The token is valid and the same read has just succeeded, so the 403 comes from the origin
  // alone.
  auto refused =
      http_request(server_->port(), "POST", "/v1/get", R"({"path":"orgs/o1"})",
                   {"Origin: https://evil.example", "Authorization: Bearer " + token_u1_});
  EXPECT_EQ(refused.status, 403);
  // "Acme" is the seeded name of the organisation: the refusal must come without the document in
  // its body.
  EXPECT_EQ(refused.body.find("Acme"), std::string::npos);

  // The web client's development server is an origin in development mode only.
  EXPECT_EQ(preflight("http://localhost:3000").status, 403);
  // A second server beside the fixture's, which runs without --dev and has just refused this
  // origin. It lives until the end of the test.
  const ServerProcess development({"--dev"});
  // Written out in full because the preflight lambda is tied to the fixture's server and its port.
  const auto dev_preflight =
      http_request(development.port(), "OPTIONS", "/v1/get", "",
                   {"Origin: http://localhost:3000", "Access-Control-Request-Method: POST"});
  EXPECT_EQ(dev_preflight.status, 204);
}

}  // namespace
}  // namespace quorvel::testing

// Live queries over a real WebSocket: first snapshots (absent and empty included), changes,
// documents entering and leaving a limit window, commits of another process, refusals per
// target, origins.
#include "documents_fixture.h"
#include "support/ws_client.h"

namespace quorvel::testing {
namespace {

using Listen = DocumentsFixture;

bool is_snapshot(const nlohmann::json& m, int target) {
  return m["type"] == "snapshot" && m["targetId"] == target;
}

std::vector<std::string> ids(const nlohmann::json& snapshot) {
  std::vector<std::string> out;
  for (const auto& d : snapshot["documents"]) out.push_back(d["id"]);
  return out;
}

TEST_F(Listen, TargetsGetFirstSnapshotsThenChanges) {
  WsClient ws(server_->port());
  ws.send({{"type", "auth"}, {"token", token_u1_}});
  auto auth = ws.receive();
  ASSERT_TRUE(auth);
  EXPECT_EQ((*auth)["uid"], "u1");

  ws.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/o1/managerScopes/u1"}});
  ws.send({{"type", "listen"},
           {"targetId", 2},
           {"query",
            {{"collection", "orgs/o1/users/u1/ledger"},
             {"where", {{{"field", "amount"}, {"op", "=="}, {"value", 999}}}}}}});
  ws.send(
      {{"type", "listen"},
       {"targetId", 3},
       {"query",
        {{"collection", "orgs/o1/users"}, {"orderBy", {{{"field", "pseudo"}}}}, {"limit", 2}}}});
  ws.send({{"type", "listen"}, {"targetId", 4}, {"document", "orgs/o1/users/u1"}});
  ws.send({{"type", "listen"}, {"targetId", 5}, {"document", "orgs/o2"}});
  ws.send({{"type", "listen"}, {"targetId", 6}, {"query", {{"collection", "orgs/o1/checkins"}}}});

  std::map<int, nlohmann::json> first;
  for (int i = 0; i < 6; ++i) {
    auto m = ws.receive();
    ASSERT_TRUE(m) << "message " << i;
    first[(*m)["targetId"].get<int>()] = *m;
  }
  EXPECT_EQ(first[1]["document"]["exists"], false);
  EXPECT_TRUE(first[2]["documents"].empty());
  EXPECT_EQ(ids(first[3]), (std::vector<std::string>{"u3", "u1"}));  // Bruno, Marie
  EXPECT_EQ(first[4]["document"]["data"]["pseudo"], "Marie");
  EXPECT_EQ(first[5]["type"], "error");
  EXPECT_EQ(first[5]["error"]["code"], "permission-denied");
  EXPECT_EQ(first[6]["error"]["code"], "permission-denied");

  // u2 renames "Zoé" to "Aline": enters the window at the top and pushes Marie out.
  auto [status, answer] = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u2","fields":[{"path":"pseudo","value":"Aline"}]}]})",
      token_u2_);
  ASSERT_EQ(status, 200) << answer.dump();
  auto window = ws.receive_until([](const auto& m) { return is_snapshot(m, 3); });
  ASSERT_TRUE(window);
  EXPECT_EQ(ids(*window), (std::vector<std::string>{"u2", "u3"}));

  // u1 renames to "Aaron": enters again, Bruno leaves. Target 4 follows the document.
  std::tie(status, answer) = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Aaron"}]}]})",
      token_u1_);
  ASSERT_EQ(status, 200);
  std::map<int, nlohmann::json> next;
  for (int i = 0; i < 2; ++i) {
    auto m = ws.receive();
    ASSERT_TRUE(m);
    next[(*m)["targetId"].get<int>()] = *m;
  }
  EXPECT_EQ(ids(next[3]), (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(next[4]["document"]["data"]["pseudo"], "Aaron");

  // After unlisten, nothing more arrives for the target; other targets go on.
  ws.send({{"type", "unlisten"}, {"targetId", 3}});
  ws.send({{"type", "ping"}});
  auto pong = ws.receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["type"], "pong");
  std::tie(status, answer) = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Abel"}]}]})",
      token_u1_);
  auto after = ws.receive();
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["targetId"], 4);
  EXPECT_FALSE(ws.receive(std::chrono::milliseconds(300)));
}

// An administration command in another process (here: a store opened by the test on the
// server's data folder) renames the organisation: open pages see it without reloading.
TEST_F(Listen, CommitsOfAnotherProcessReachOpenListeners) {
  WsClient ws(server_->port());
  ws.send({{"type", "auth"}, {"token", token_u1_}});
  ASSERT_TRUE(ws.receive());
  ws.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/o1"}});
  ws.send({{"type", "listen"},
           {"targetId", 2},
           {"query", {{"collection", "orgs/o1/users"}, {"orderBy", {{{"field", "pseudo"}}}}}}});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ws.receive());

  seed({R"({"op":"update","path":"orgs/o1","fields":[{"path":"name","value":"Acme SA"}]})",
        R"({"op":"set","path":"orgs/o1/users/u4","data":{"pseudo":"Anne","role":"member"}})"});
  std::map<int, nlohmann::json> seen;
  for (int i = 0; i < 2; ++i) {
    auto m = ws.receive(std::chrono::seconds(3));
    ASSERT_TRUE(m) << "snapshot " << i;
    seen[(*m)["targetId"].get<int>()] = *m;
  }
  EXPECT_EQ(seen[1]["document"]["data"]["name"], "Acme SA");
  EXPECT_EQ(ids(seen[2]), (std::vector<std::string>{"u4", "u3", "u1", "u2"}));

  // The server's own commits go on after the other process's, with later versions.
  auto [status, answer] = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Aaron"}]}]})",
      token_u1_);
  ASSERT_EQ(status, 200) << answer.dump();
  auto renamed = ws.receive_until([](const auto& m) { return is_snapshot(m, 2); });
  ASSERT_TRUE(renamed);
  EXPECT_EQ(ids(*renamed), (std::vector<std::string>{"u1", "u4", "u3", "u2"}));
  EXPECT_GT(answer["writeResults"][0]["version"].get<std::int64_t>(),
            seen[1]["document"]["version"].get<std::int64_t>());
}

TEST_F(Listen, AnonymousConnectionsAndBadMessagesGetErrors) {
  WsClient ws(server_->port());
  ws.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/o1/users/u1"}});
  auto refused = ws.receive();
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["error"]["code"], "permission-denied");
  ws.send({{"type", "auth"}, {"token", "garbage"}});
  auto bad_token = ws.receive();
  ASSERT_TRUE(bad_token);
  EXPECT_EQ((*bad_token)["error"]["code"], "unauthenticated");
  ws.send({{"type", "listen"},
           {"targetId", 2},
           {"query", {{"collection", "orgs/o1/users"}, {"limit", 0}}}});
  auto bad_query = ws.receive();
  ASSERT_TRUE(bad_query);
  EXPECT_EQ((*bad_query)["targetId"], 2);
  EXPECT_EQ((*bad_query)["error"]["code"], "invalid-argument");
  ws.send({{"type", "dance"}});
  auto unknown = ws.receive();
  ASSERT_TRUE(unknown);
  EXPECT_EQ((*unknown)["error"]["code"], "invalid-argument");
}

TEST_F(Listen, RefusesUpgradesFromOtherOrigins) {
  EXPECT_THROW(WsClient(server_->port(), "https://evil.example"), std::exception);
  EXPECT_NO_THROW(WsClient(server_->port(), "quorvel-app://localhost"));
}

}  // namespace
}  // namespace quorvel::testing

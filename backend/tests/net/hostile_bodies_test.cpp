// Bodies nested far beyond the limit at every JSON edge of the real server (callables, account
// endpoints, document API, storage, WebSocket messages): each is refused with invalid-argument
// before anything walks it, and the server goes on serving.
#include "common/json_nesting.h"
#include "integration/documents_fixture.h"
#include "support/ws_client.h"

#include <signal.h>

namespace quorvel::testing {
namespace {

constexpr std::size_t kHostileBytes = std::size_t{200} << 10;

// About `bytes` of arrays nested in each other: [[[…]]].
std::string nested_arrays(std::size_t bytes) {
  return std::string(bytes / 2, '[') + std::string(bytes / 2, ']');
}

// About `bytes` of objects nested in each other: {"a":{"a":…1…}}.
std::string nested_objects(std::size_t bytes) {
  const std::size_t levels = bytes / 6;
  std::string out;
  out.reserve(levels * 6 + 1);
  for (std::size_t i = 0; i < levels; ++i) out += R"({"a":)";
  out += '1';
  out.append(levels, '}');
  return out;
}

std::string nested_arrays_of_depth(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

using HostileBodies = DocumentsFixture;

TEST_F(HostileBodies, DeepNestingIsRefusedAtEveryJsonEndpoint) {
  struct Shape {
    std::string name;
    std::string body;
  };
  const std::string arrays = nested_arrays(kHostileBytes);
  const std::string objects = nested_objects(kHostileBytes);
  const std::vector<Shape> shapes{
      {"arrays", arrays},
      {"objects", objects},
      {"arrays under data", R"({"data":)" + arrays + "}"},
      {"objects under writes", R"({"writes":[)" + objects + "]}"},
  };
  struct Endpoint {
    std::string target;
    bool needs_token = false;  // refused as unauthenticated before the body is read otherwise
  };
  const std::vector<Endpoint> endpoints{
      {"/functions/noSuchFunction"},
      {"/functions/sendPasswordReset"},
      {"/v1/auth/signIn"},
      {"/v1/auth/refresh"},
      {"/v1/auth/signOut"},
      {"/v1/get"},
      {"/v1/query"},
      {"/v1/commit"},
      {"/v1/add"},
      {"/v1/beginTransaction"},
      {"/v1/rollback"},
      {"/v1/storage/downloadUrl", true},
  };
  for (const auto& endpoint : endpoints) {
    for (const bool signed_in : {false, true}) {
      if (endpoint.needs_token && !signed_in) continue;
      for (const auto& shape : shapes) {
        SCOPED_TRACE(endpoint.target + ", " + shape.name + (signed_in ? ", signed in" : ""));
        std::vector<std::string> headers{"Content-Type: application/json"};
        if (signed_in) headers.push_back("Authorization: Bearer " + token_u1_);
        const auto answer =
            http_request(server_->port(), "POST", endpoint.target, shape.body, headers);
        EXPECT_EQ(answer.status, 400);
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(json.is_object()) << answer.body;
        EXPECT_EQ(json["error"]["code"], "invalid-argument");
        EXPECT_NE(json["error"]["message"].get<std::string>().find("trop imbriqué"),
                  std::string::npos)
            << json["error"]["message"];
        ASSERT_EQ(::kill(server_->pid(), 0), 0) << "the server is gone";
      }
    }
  }
  // Still serving, reads and writes alike.
  EXPECT_EQ(http_request(server_->port(), "GET", "/healthz").status, 200);
  EXPECT_EQ(error_code(call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_).second), "ok");
}

TEST_F(HostileBodies, TextAfterANulByteIsNotIgnored) {
  // Each body would be answered 200 if the text after the NUL byte were dropped.
  const std::vector<std::pair<std::string, std::string>> requests{
      {"/v1/get", R"({"path":"orgs/o1/users/u1"})"},
      {"/functions/sendPasswordReset", R"({"data":{"email":"personne@exemple.fr"}})"},
  };
  for (const auto& [target, body] : requests) {
    SCOPED_TRACE(target);
    const auto answer =
        http_request(server_->port(), "POST", target, body + '\0' + "[[[",
                     {"Content-Type: application/json", "Authorization: Bearer " + token_u1_});
    EXPECT_EQ(answer.status, 400) << answer.body;
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(json.is_object()) << answer.body;
    EXPECT_EQ(json["error"]["code"], "invalid-argument");
  }
}

TEST_F(HostileBodies, TheLimitIsTheDocumentedDepth) {
  // At the limit the body is read (and refused for what it says); one level more is too deep.
  const auto at_limit = call(
      "get",
      R"({"path":"orgs/o1/users/u1","extra":)" + nested_arrays_of_depth(kMaxJsonDepth - 1) + "}",
      token_u1_);
  EXPECT_EQ(at_limit.first, 400);
  EXPECT_NE(at_limit.second["error"]["message"], "JSON trop imbriqué (100 niveaux au plus).");
  const auto beyond = call(
      "get", R"({"path":"orgs/o1/users/u1","extra":)" + nested_arrays_of_depth(kMaxJsonDepth) + "}",
      token_u1_);
  EXPECT_EQ(beyond.first, 400);
  EXPECT_EQ(beyond.second["error"]["message"], "JSON trop imbriqué (100 niveaux au plus).");
}

TEST_F(HostileBodies, AccountPagesTakeNestedFormsCalmly) {
  for (const std::string target : {"/auth/reset-password", "/auth/accept-invitation"}) {
    const auto answer = http_request(server_->port(), "POST", target, nested_arrays(kHostileBytes),
                                     {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_GE(answer.status, 400) << target;
    EXPECT_LT(answer.status, 500) << target;
  }
  EXPECT_EQ(http_request(server_->port(), "GET", "/healthz").status, 200);
}

TEST_F(HostileBodies, DeepWebSocketMessagesAreRefusedAndTheConnectionGoesOn) {
  WsClient ws(server_->port());
  const auto refused = [&ws] {
    auto answer = ws.receive();
    return answer && (*answer)["type"] == "error" &&
           (*answer)["error"]["code"] == "invalid-argument";
  };
  // Before signing in, messages are small; nested to the brim anyway.
  ws.send_text(nested_arrays(std::size_t{48} << 10));
  EXPECT_TRUE(refused());
  ws.send({{"type", "auth"}, {"token", token_u1_}});
  ASSERT_TRUE(ws.receive());
  for (const auto& message : {nested_arrays(kHostileBytes), nested_objects(kHostileBytes)}) {
    ws.send_text(message);
    EXPECT_TRUE(refused());
  }
  ws.send({{"type", "ping"}});
  const auto pong = ws.receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["type"], "pong");
}

}  // namespace
}  // namespace quorvel::testing

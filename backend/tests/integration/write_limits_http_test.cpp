// The limits of one write over HTTP: a caller without access is refused before the write's values
// are looked at, and a member is refused just past each limit and served at it.
#include "documents_fixture.h"
#include "store/value_codec.h"

#include <cstdlib>

namespace quorvel::testing {
namespace {

using nlohmann::json;

class WriteLimitsHttp : public DocumentsFixture {
 protected:
  // The test scratch area (sandbox/{uid}/docs/{id}), where the owner may write anything.
  void open_sandbox() {
    ::setenv("QUORVEL_TEST_SANDBOX", "1", 1);  // NOLINT(concurrency-mt-unsafe)
    server_->restart();
    ::unsetenv("QUORVEL_TEST_SANDBOX");  // NOLINT(concurrency-mt-unsafe)
  }

  std::string commit(const json& write, const std::string& token) {
    return error_code(call("commit", json{{"writes", {write}}}.dump(), token).second);
  }
};

json update(const std::string& path, std::size_t fields) {
  json list = json::array();
  for (std::size_t i = 0; i < fields; ++i)
    list.push_back({{"path", json::array({"seen", "f" + std::to_string(i)})}, {"value", true}});
  return {{"op", "update"}, {"path", path}, {"fields", list}};
}

json merge(const std::string& path, std::size_t leaves) {
  json data = json::object();
  for (std::size_t i = 0; i < leaves; ++i) data["seen"]["f" + std::to_string(i)] = true;
  return {{"op", "set"}, {"path", path}, {"merge", true}, {"data", data}};
}

json array_union(const std::string& path, std::size_t elements) {
  json list = json::array();
  for (std::size_t i = 0; i < elements; ++i) list.push_back("u" + std::to_string(i));
  return {{"op", "set"}, {"path", path}, {"data", {{"members", {{"$arrayUnion", list}}}}}};
}

TEST_F(WriteLimitsHttp, CallersWithoutAccessAreRefusedBeforeTheValues) {
  // Far past the limits: who may not write there learns only that.
  EXPECT_EQ(commit(array_union("orgs/o1/users/u1", 80'000), ""), "permission-denied");
  EXPECT_EQ(commit(update("orgs/o1/users/u1", 30'000), token_x_), "permission-denied");
  EXPECT_EQ(commit(update("orgs/o1/users/u1/ledger/l1", 30'000), token_u1_), "permission-denied");
  // A member who may update their profile hears about the limit.
  auto [status, answer] =
      call("commit", json{{"writes", {update("orgs/o1/users/u1", 30'000)}}}.dump(), token_u1_);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(error_code(answer), "invalid-argument");
  EXPECT_NE(answer["error"]["message"].get<std::string>().find("au plus"), std::string::npos)
      << answer.dump();
  EXPECT_EQ(answer["error"]["details"]["index"], 0);
}

TEST_F(WriteLimitsHttp, EachLimitRefusesOnePastItAndServesIt) {
  open_sandbox();
  const std::string path = "sandbox/u1/docs/d";
  const std::size_t fields = store::kMaxFieldsPerWrite;
  const std::size_t elements = store::kMaxArrayTransformElements;
  ASSERT_EQ(commit({{"op", "set"}, {"path", path}, {"data", json::object()}}, token_u1_), "ok");
  EXPECT_EQ(commit(update(path, fields + 1), token_u1_), "invalid-argument");
  EXPECT_EQ(commit(update(path, fields), token_u1_), "ok");
  EXPECT_EQ(commit(merge(path, fields + 1), token_u1_), "invalid-argument");
  EXPECT_EQ(commit(merge(path, fields), token_u1_), "ok");
  EXPECT_EQ(commit(array_union(path, elements + 1), token_u1_), "invalid-argument");
  EXPECT_EQ(commit(array_union(path, elements), token_u1_), "ok");
  auto [status, read] = call("get", json{{"path", path}}.dump(), token_u1_);
  EXPECT_EQ(read["document"]["data"]["members"].size(), elements);
  EXPECT_FALSE(read["document"]["data"].contains("seen"));  // the last set replaced the document
}

}  // namespace
}  // namespace quorvel::testing

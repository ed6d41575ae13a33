// Field names over HTTP: a reserved name is refused on every write endpoint before anything is
// stored, and a stored document that does not decode leaves the rest of its collection readable.
#include "common/sqlite.h"
#include "documents_fixture.h"
#include "people/admin_cli.h"

#include <csignal>

namespace quorvel::testing {
namespace {

using FieldNamesHttp = DocumentsFixture;

TEST_F(FieldNamesHttp, ReservedNamesAreRefusedOnEveryWriteEndpoint) {
  const std::string profile = R"("path":"orgs/o1/users/u1")";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"commit", R"({"writes":[{"op":"update",)" + profile +
                     R"(,"fields":[{"path":["featuresSeen","__x__"],"value":true}]}]})"},
      {"commit", R"({"writes":[{"op":"update",)" + profile +
                     R"(,"fields":[{"path":"featuresSeen.__x__","value":true}]}]})"},
      {"commit", R"({"writes":[{"op":"update",)" + profile +
                     R"(,"fields":[{"path":["featuresSeen"],"value":{"__x__":true}}]}]})"},
      {"commit", R"({"writes":[{"op":"set",)" + profile +
                     R"(,"merge":true,"data":{"featuresSeen":{"__x__":true}}}]})"},
      {"commit",
       R"({"writes":[{"op":"set",)" + profile + R"(,"data":{"pseudo":"Marie","__x__":1}}]})"},
      {"add", R"({"collection":"orgs/o1/checkins","data":{"__x__":1}})"},
  };
  for (const auto& [endpoint, body] : cases) {
    auto [status, answer] = call(endpoint, body, token_u1_);
    EXPECT_EQ(status, 400) << body;
    EXPECT_EQ(error_code(answer), "invalid-argument") << body << ": " << answer.dump();
  }
  // Nothing was stored: the profile, the member list and later writes all still work.
  auto [s1, read] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  ASSERT_EQ(s1, 200) << read.dump();
  EXPECT_FALSE(read["document"]["data"].contains("featuresSeen"));
  auto [s2, members] = call("query", R"({"query":{"collection":"orgs/o1/users"}})", token_u1_);
  ASSERT_EQ(s2, 200) << members.dump();
  EXPECT_EQ(members["documents"].size(), 3U);
  auto [s3, later] = call("commit",
                          R"({"writes":[{"op":"update",)" + profile +
                              R"(,"fields":[{"path":["featuresSeen","x"],"value":true}]}]})",
                          token_u1_);
  EXPECT_EQ(s3, 200) << later.dump();
}

// A document that cannot be decoded (planted in the file by hand here) is left out of queries,
// fails only what touches it, and `admin check` names it without showing its contents.
TEST_F(FieldNamesHttp, AnUndecodableDocumentIsLeftOutAndReported) {
  auto clean = run_admin(data_dir_, {"check"});
  EXPECT_EQ(clean.exit_code, 0) << clean.out << clean.err;
  server_->stop(SIGTERM);
  {
    sqlite::Connection db(store::sqlite_store_file(data_dir_));
    db.exec(R"(UPDATE documents SET data = '{"pseudo":"Marie","featuresSeen":{"__x__":true}}')"
            " WHERE collection = 'orgs/o1/users' AND id = 'u1'");
  }
  server_->restart();

  auto [s1, members] = call("query", R"({"query":{"collection":"orgs/o1/users"}})", token_u2_);
  ASSERT_EQ(s1, 200) << members.dump();
  ASSERT_EQ(members["documents"].size(), 2U);
  EXPECT_EQ(members["documents"][0]["id"], "u2");
  auto [s2, other] = call("get", R"({"path":"orgs/o1/users/u3"})", token_u2_);
  EXPECT_EQ(s2, 200) << other.dump();
  auto [s3, broken] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  EXPECT_EQ(error_code(broken), "internal");
  auto [s3x, foreign] = call("get", R"({"path":"orgs/o1/users/u1"})", token_x_);
  EXPECT_EQ(error_code(foreign), "permission-denied");
  auto [s4, touching] = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Marie B"}]}]})",
      token_u1_);
  EXPECT_EQ(error_code(touching), "internal");
  auto [s5, elsewhere] = call(
      "commit",
      R"({"writes":[{"op":"update","path":"orgs/o1/users/u2","fields":[{"path":"pseudo","value":"Zoé B"}]}]})",
      token_u2_);
  EXPECT_EQ(s5, 200) << elsewhere.dump();

  auto check = run_admin(data_dir_, {"check"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find("illisible : orgs/o1/users/u1\n"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("__x__"), std::string::npos);
  EXPECT_EQ(check.out.find("orgs/o1/users/u2"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::testing

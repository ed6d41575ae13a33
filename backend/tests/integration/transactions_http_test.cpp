// Transactions over real sockets: they need a caller, each caller has a cap, and a transaction
// serves only the caller who began it.
#include "documents_fixture.h"
#include "store/transactions.h"

namespace quorvel::testing {
namespace {

using TransactionsHttp = DocumentsFixture;

TEST_F(TransactionsHttp, BeginNeedsACaller) {
  const auto [status, answer] = call("beginTransaction", "{}", "");
  EXPECT_EQ(status, 401);
  EXPECT_EQ(error_code(answer), "unauthenticated");
}

TEST_F(TransactionsHttp, EachCallerHasACapAndOnlyItsOwnTransactions) {
  std::vector<std::string> open;
  for (std::size_t i = 0; i < store::TransactionRegistry::kMaxOpenPerCaller; ++i) {
    const auto [status, answer] = call("beginTransaction", "{}", token_u1_);
    ASSERT_EQ(status, 200) << i << answer.dump();
    open.push_back(answer["transaction"]);
  }
  const auto [refused_status, refused] = call("beginTransaction", "{}", token_u1_);
  EXPECT_EQ(refused_status, 429);
  EXPECT_EQ(error_code(refused), "resource-exhausted");
  EXPECT_NE(refused["error"]["message"].get<std::string>().find("100 au plus"), std::string::npos);
  // Another member is not held up.
  EXPECT_EQ(call("beginTransaction", "{}", token_u2_).first, 200);

  // u2 can neither read in, commit nor roll back u1's transaction.
  const std::string in_u1s = R"(","transaction":")" + open[0] + "\"}";
  EXPECT_EQ(error_code(call("get", R"({"path":"orgs/o1/users/u2)" + in_u1s, token_u2_).second),
            "aborted");
  EXPECT_EQ(call("rollback", R"({"transaction":")" + open[0] + "\"}", token_u2_).first, 200);
  const std::string write =
      R"({"op":"update","path":"orgs/o1/users/u2","fields":[{"path":"pseudo","value":"Z"}]})";
  EXPECT_EQ(
      error_code(call("commit", R"({"transaction":")" + open[0] + R"(","writes":[)" + write + "]}",
                      token_u2_)
                     .second),
      "aborted");
  // Still u1's, still open: u1 commits it, which makes room for one more.
  const std::string own =
      R"({"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"Marie B"},)"
      R"({"path":"updatedAt","value":{"$serverTimestamp":true}}]})";
  const auto committed =
      call("commit", R"({"transaction":")" + open[0] + R"(","writes":[)" + own + "]}", token_u1_);
  EXPECT_EQ(committed.first, 200) << committed.second.dump();
  EXPECT_EQ(call("beginTransaction", "{}", token_u1_).first, 200);
  // A rollback makes room too.
  EXPECT_EQ(call("rollback", R"({"transaction":")" + open[1] + "\"}", token_u1_).first, 200);
  EXPECT_EQ(call("beginTransaction", "{}", token_u1_).first, 200);
  EXPECT_EQ(call("beginTransaction", "{}", token_u1_).first, 429);
}

}  // namespace
}  // namespace quorvel::testing

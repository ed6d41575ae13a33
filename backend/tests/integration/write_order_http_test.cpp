// The order in which a write is checked: access rules before preconditions and existence, so that
// a caller without access gets permission-denied whatever exists, and one with access gets the
// precise error.
#include "documents_fixture.h"

namespace quorvel::testing {
namespace {

using WriteOrderHttp = DocumentsFixture;

std::string commit_of(const std::string& write) { return R"({"writes":[)" + write + "]}"; }

TEST_F(WriteOrderHttp, NoAccessMeansPermissionDeniedWhateverExists) {
  // u1 has checked in this week: the check-in exists, and nobody may update it.
  ASSERT_EQ(error_code(call("commit", commit_of(checkin_write("u1")), token_u1_).second), "ok");
  const std::string checkin = nlohmann::json::parse(checkin_write("u1"))["path"];
  const std::string long_ago = R"({"$timestamp":{"seconds":1,"nanoseconds":0}})";
  struct Case {
    std::string name;
    std::string who;  // x: another organisation; u1, u2: members of o1
    std::string write;
    std::string code;
  };
  const std::vector<Case> cases{
      // Another organisation: nothing about o1 shows through.
      {"update a missing profile", "x",
       R"({"op":"update","path":"orgs/o1/users/nobody","fields":[{"path":"pseudo","value":"abc"}]})",
       "permission-denied"},
      {"update an existing profile", "x",
       R"({"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"pseudo","value":"abc"}]})",
       "permission-denied"},
      {"create-only over an existing profile", "x",
       R"({"op":"set","path":"orgs/o1/users/u1","data":{},"precondition":{"exists":false}})",
       "permission-denied"},
      {"exists over a missing profile", "x",
       R"({"op":"set","path":"orgs/o1/users/nobody","data":{},"precondition":{"exists":true}})",
       "permission-denied"},
      {"updateTime on an existing profile", "x",
       R"({"op":"delete","path":"orgs/o1/users/u1","precondition":{"updateTime":)" + long_ago +
           "}}",
       "permission-denied"},
      {"delete an existing profile", "x", R"({"op":"delete","path":"orgs/o1/users/u1"})",
       "permission-denied"},
      {"delete a missing profile that must exist", "x",
       R"({"op":"delete","path":"orgs/o1/users/nobody","precondition":{"exists":true}})",
       "permission-denied"},
      {"create-only over an existing check-in", "x", checkin_write("u1", R"({"exists":false})"),
       "permission-denied"},
      // Same organisation, someone else's documents.
      {"update another member's missing check-in", "u2",
       R"({"op":"update","path":"orgs/o1/checkins/u1_2020-W01","fields":[{"path":"score","value":1}]})",
       "permission-denied"},
      {"update another member's check-in", "u2",
       R"({"op":"update","path":")" + checkin + R"(","fields":[{"path":"score","value":1}]})",
       "permission-denied"},
      {"create-only over another member's check-in", "u2",
       checkin_write("u1", R"({"exists":false})"), "permission-denied"},
      {"update another member's missing notification", "u2",
       R"({"op":"update","path":"orgs/o1/users/u1/notifications/zz","fields":[{"path":"isRead","value":true}]})",
       "permission-denied"},
      {"update another member's notification", "u2",
       R"({"op":"update","path":"orgs/o1/users/u1/notifications/n1","fields":[{"path":"isRead","value":true}]})",
       "permission-denied"},
      // With access, the precise answer.
      {"update one's own missing notification", "u1",
       R"({"op":"update","path":"orgs/o1/users/u1/notifications/zz","fields":[{"path":"isRead","value":true}]})",
       "not-found"},
      {"clear one's own missing wallet", "u2",
       R"({"op":"update","path":"orgs/o1/wallets/u2","fields":[{"path":"pendingCelebration","value":null}]})",
       "not-found"},
      {"create-only over one's own check-in", "u1", checkin_write("u1", R"({"exists":false})"),
       "already-exists"},
      {"updateTime on one's own notification", "u1",
       R"({"op":"update","path":"orgs/o1/users/u1/notifications/n1","fields":[{"path":"isRead","value":true}],"precondition":{"updateTime":)" +
           long_ago + "}}",
       "failed-precondition"},
  };
  for (const auto& c : cases) {
    const std::string& token = c.who == "x" ? token_x_ : c.who == "u1" ? token_u1_ : token_u2_;
    auto [status, answer] = call("commit", commit_of(c.write), token);
    EXPECT_EQ(error_code(answer), c.code) << c.name << ": " << answer.dump();
  }
  // None of them changed anything.
  auto [s1, notification] =
      call("get", R"({"path":"orgs/o1/users/u1/notifications/n1"})", token_u1_);
  EXPECT_EQ(notification["document"]["data"]["isRead"], false);
  auto [s2, missing] = call("get", R"({"path":"orgs/o1/users/u1/notifications/zz"})", token_u1_);
  EXPECT_EQ(missing["document"]["exists"], false);
}

}  // namespace
}  // namespace quorvel::testing

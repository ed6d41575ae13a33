// The flash poll's reminder: who is told, once, and only while the poll runs.
#include "domains/mood/flash_reminder.h"

#include "mood/store_fixture.h"
#include "support/documents.h"

namespace quorvel::functions::mood {
namespace {

using nlohmann::json;
using FlashReminder = StoreFixture;

// The current time is an argument of remind_flash_poll, so a fixed value gives the same result on
// each run.
constexpr std::int64_t kReminderNow = 1'750'000'000;
constexpr std::int64_t kHour = 3600;

TEST(FlashReminderTime, HalfWayThroughPollsLongEnoughToRemind) {
  struct Case {
    std::int64_t created_at;
    std::int64_t expires_at;
    std::optional<std::int64_t> due;
  };
  // The reminder falls half-way: a poll from 100 lasting 24 hours is due at 100 + 12 hours. The
  // shortest life allowed is itself accepted, and its due time of one hour means that life is two
  // hours. An end before the start gives no reminder.
  const std::vector<Case> cases = {
      {0, 3600, std::nullopt},  // an hour: the first notice is still fresh
      {0, kFlashReminderMinimumLife, kHour},
      {100, 100 + 24 * kHour, 100 + 12 * kHour},
      {500, 400, std::nullopt},  // already over
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flash_reminder_time(c.created_at, c.expires_at), c.due)
        << c.created_at << " → " << c.expires_at;
  }
}

TEST_F(FlashReminder, TellsTheMembersAskedWhoHaveNotAnsweredOnce) {
  // Each member but "silent" misses one condition: "boss" created the poll, "answered" has a
  // response, "gone" is inactive and "elsewhere" belongs to another service.
  put("orgs/o1", {{"name", "Acme"}});
  put("orgs/o1/users/boss", {{"isActive", true}, {"serviceIds", {"s1"}}});
  put("orgs/o1/users/answered", {{"isActive", true}, {"serviceIds", {"s1"}}});
  put("orgs/o1/users/silent", {{"isActive", true}, {"serviceIds", {"s1"}}});
  put("orgs/o1/users/gone", {{"isActive", false}, {"serviceIds", {"s1"}}});
  put("orgs/o1/users/elsewhere", {{"isActive", true}, {"serviceIds", {"s2"}}});
  put("orgs/o1/services/s1", {{"name", "Tech"}, {"parentId", nullptr}});
  put("orgs/o1/services/s2", {{"name", "Ventes"}, {"parentId", nullptr}});
  put("orgs/o1/zerezuzors/p1", {{"status", "active"},
                                {"question", "Le télétravail du vendredi ?"},
                                {"createdBy", "boss"},
                                {"audienceType", "services"},
                                {"audienceServiceIds", {"s1"}},
                                {"expiresAt", timestamp_value(kReminderNow + 3 * kHour)}});
  // The response holds no uid, so its document id alone must mark the member as having answered.
  put("orgs/o1/zerezuzors/p1/responses/answered", {{"value", "yes"}});

  const auto sent = remind_flash_poll(*store_, "o1", "p1", kReminderNow);
  ASSERT_TRUE(sent.ok()) << sent.status().message();
  EXPECT_EQ(sent.value(), 1);
  for (const char* uid : {"boss", "answered", "gone", "elsewhere"}) {
    EXPECT_TRUE(ids(std::string("orgs/o1/users/") + uid + "/notifications").empty()) << uid;
  }
  const auto notices = ids("orgs/o1/users/silent/notifications");
  ASSERT_EQ(notices.size(), 1U);
  const auto notice = read("orgs/o1/users/silent/notifications/" + notices[0]);
  EXPECT_EQ(notice["type"], "zerezuzor_reminder");
  // The body is the question followed by the time left: the poll expires three hours after
  // kReminderNow.
  EXPECT_EQ(notice["body"], "Le télétravail du vendredi ? se termine dans 3 heures.");
  EXPECT_EQ(notice["data"]["zerezuzorId"], "p1");

  // The task run again (a retry, a restart) tells nobody twice.
  EXPECT_EQ(remind_flash_poll(*store_, "o1", "p1", kReminderNow + 60).value(), 0);
  EXPECT_EQ(ids("orgs/o1/users/silent/notifications").size(), 1U);
}

TEST_F(FlashReminder, APollThatIsOverOrGoneRemindsNobody) {
  put("orgs/o1", {{"name", "Acme"}});
  put("orgs/o1/users/m1", {{"isActive", true}});
  // "closed" still has an hour left, so its status alone must stop the reminder; "late" is still
  // active but one second past its end.
  put("orgs/o1/zerezuzors/closed",
      {{"status", "closed"}, {"expiresAt", timestamp_value(kReminderNow + kHour)}});
  put("orgs/o1/zerezuzors/late",
      {{"status", "active"}, {"expiresAt", timestamp_value(kReminderNow - 1)}});
  for (const char* poll : {"closed", "late", "missing"}) {
    const auto sent = remind_flash_poll(*store_, "o1", poll, kReminderNow);
    // A poll that does not exist is a success with 0 sent, not an error, just like one that is
    // over.
    ASSERT_TRUE(sent.ok()) << poll;
    EXPECT_EQ(sent.value(), 0) << poll;
  }
  EXPECT_TRUE(ids("orgs/o1/users/m1/notifications").empty());
}

}  // namespace
}  // namespace quorvel::functions::mood

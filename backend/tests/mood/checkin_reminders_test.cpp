// The check-in reminder job: who is reminded, on which days, and never twice a day.
#include "domains/mood/checkin_reminders.h"

#include "mood/store_fixture.h"
#include "rules/iso_week.h"
#include "store/value_codec.h"
#include "support/test_values.h"

namespace quorvel::functions::mood {
namespace {

using nlohmann::json;
using CheckinReminders = StoreFixture;

using testing::kDay;
// Monday 17 February 2025 (2025-W08), 00:00 UTC.
const std::int64_t kMonday = rules::monday_of({2025, 8}) * kDay;

// Only whole numbers from 1 to 7 are kept, sorted and without duplicates: 6, 6, 0, 9 becomes 6,
// and 7, 1, 3.5, "2" becomes 1, 7. If nothing valid is left, or the setting is absent or not a
// list, the days are Monday to Friday.
TEST(MoodDays, CleansTheSetting) {
  struct Case {
    json organisation;
    std::vector<int> days;
  };
  const std::vector<Case> cases = {
      {json::object(), {1, 2, 3, 4, 5}},
      {{{"settings", {{"moodDays", {6, 6, 0, 9}}}}}, {6}},
      {{{"settings", {{"moodDays", {0, 9}}}}}, {1, 2, 3, 4, 5}},
      {{{"settings", {{"moodDays", "1,2"}}}}, {1, 2, 3, 4, 5}},
      {{{"settings", {{"moodDays", {7, 1, 3.5, "2"}}}}}, {1, 7}},
  };
  for (const auto& c : cases) {
    const auto organisation = store::decode_map(c.organisation);
    // The decoded value is used on the next line, so a failure to decode has to end the test here.
    ASSERT_TRUE(organisation.ok()) << c.organisation;
    EXPECT_EQ(mood_days(&organisation.value()), c.days) << c.organisation;
  }
}

TEST_F(CheckinReminders, RemindsMembersWithoutThisWeeksCheckinOncePerDay) {
  put("orgs/o1", {{"name", "Acme"}});  // default days: Monday to Friday
  put("orgs/o1/users/done", {{"pseudo", "A"}});
  // An explicit isActive of true counts the same as leaving the field out, as for the member
  // last-week.
  put("orgs/o1/users/late", {{"pseudo", "B"}, {"isActive", true}});
  put("orgs/o1/users/gone", {{"pseudo", "C"}, {"isActive", false}});
  put("orgs/o1/users/last-week", {{"pseudo", "D"}});
  put("orgs/o1/checkins/done_2025-W08", {{"userId", "done"}, {"weekKey", "2025-W08"}});
  // A check-in from the week before does not count for this week, so this member is still
  // reminded.
  put("orgs/o1/checkins/last-week_2025-W07", {{"userId", "last-week"}, {"weekKey", "2025-W07"}});
  put("orgs/o2", {{"name", "Suspendue"}, {"isActive", false}});
  // This member has no check-in and would be due a reminder, but belongs to an inactive
  // organisation.
  put("orgs/o2/users/late", {{"pseudo", "E"}});
  put("orgs/o3", {{"name", "Week-end"}, {"settings", {{"moodDays", {6, 7}}}}});
  put("orgs/o3/users/late", {{"pseudo", "F"}});

  // Too early in the day: nothing yet.
  EXPECT_EQ(send_checkin_reminders(*store_, kMonday + 3600).value(), 0);
  // One minute past the reminder hour on Monday.
  const std::int64_t monday_morning = kMonday + (std::int64_t{kReminderHourUtc} * 3600) + 60;
  // The two are late and last-week of o1. Member done has checked in, gone is inactive, o2 is
  // suspended and o3 has only weekend days.
  EXPECT_EQ(send_checkin_reminders(*store_, monday_morning).value(), 2);
  // The next hourly run the same day sends nothing new.
  EXPECT_EQ(send_checkin_reminders(*store_, monday_morning + 3600).value(), 0);

  // The id is made from the day number, so later runs on the same day arrive at the same document,
  // while the next day gives a new one.
  const auto id = reminder_id(kMonday / kDay);
  EXPECT_EQ(ids("orgs/o1/users/late/notifications"), std::vector<std::string>{id});
  EXPECT_EQ(ids("orgs/o1/users/last-week/notifications"), std::vector<std::string>{id});
  for (const char* member :
       {"orgs/o1/users/done", "orgs/o1/users/gone", "orgs/o2/users/late", "orgs/o3/users/late"}) {
    EXPECT_TRUE(ids(std::string(member) + "/notifications").empty()) << member;
  }
  const auto notification = read("orgs/o1/users/late/notifications/" + id);
  EXPECT_EQ(notification["type"], "checkin_reminder");
  EXPECT_EQ(notification["isRead"], false);
  EXPECT_FALSE(notification["title"].get<std::string>().empty());
  EXPECT_FALSE(notification["body"].get<std::string>().empty());
  EXPECT_TRUE(notification["createdAt"].contains("$timestamp"));

  // A reminder read by the member stays read; Tuesday brings a new one.
  put("orgs/o1/users/late/notifications/" + id, {{"type", "checkin_reminder"}, {"isRead", true}});
  // A run that wrote the reminder again would set isRead back to false, so both the count and the
  // stored flag are checked.
  EXPECT_EQ(send_checkin_reminders(*store_, monday_morning + 7200).value(), 0);
  EXPECT_EQ(read("orgs/o1/users/late/notifications/" + id)["isRead"], true);
  // Still the same two members: neither has checked in since Monday, and the new day has its own
  // id.
  EXPECT_EQ(send_checkin_reminders(*store_, monday_morning + kDay).value(), 2);
  // Saturday: only the week-end organisation's members are reminded.
  EXPECT_EQ(send_checkin_reminders(*store_, monday_morning + (5 * kDay)).value(), 1);
  // A single reminder also shows that the Monday and Tuesday runs sent this member nothing.
  EXPECT_EQ(ids("orgs/o3/users/late/notifications").size(), 1U);
}

}  // namespace
}  // namespace quorvel::functions::mood

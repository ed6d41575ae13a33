// notify() sends once per key whatever the retries; the retention job removes only old read
// notifications, and running it again removes nothing more.
#include "domains/notifications/notify.h"
#include "domains/notifications/retention.h"

#include "mood/store_fixture.h"
#include "support/documents.h"
#include "support/test_values.h"

namespace quorvel::domains::notifications {
namespace {

using nlohmann::json;
using NotifyTest = functions::mood::StoreFixture;
using RetentionTest = functions::mood::StoreFixture;

using testing::kDay;
// The path of the member that gift() addresses, so the tests list and read back exactly what
// notify() stored for her.
const std::string kNotes = "orgs/o1/users/lea/notifications";

// Builds a notice whose only changing part is the key. Two calls with the same key stand for one
// trigger that is retried, and two keys stand for two separate gifts.
Notice gift(const std::string& key) {
  return {.org_id = "o1",
          .uid = "lea",
          .type = "gift_received",
          .key = key,
          .data = {},
          .values = {{"from", "Hugo"}, {"amount", "10"}}};
}

TEST_F(NotifyTest, SendsOncePerKeyWhateverTheRetries) {
  EXPECT_TRUE(notify(*store_, gift("g1")).value());
  // A repeat is a success that holds false, not an error status: value() is still read here, and
  // false says that nothing was sent.
  EXPECT_FALSE(notify(*store_, gift("g1")).value()) << "a retried trigger sent again";
  EXPECT_TRUE(notify(*store_, gift("g2")).value());
  // Three calls leave two documents, because the repeated g1 added none.
  EXPECT_EQ(ids(kNotes).size(), 2U);

  // The document id follows from type and key alone, so the test can work out where the note lies
  // without listing the folder.
  const json note = read(kNotes + "/" + notification_id("gift_received", "g1"));
  EXPECT_EQ(note["type"], "gift_received");
  EXPECT_EQ(note["title"], "Tu as reçu un cadeau");
  EXPECT_EQ(note["body"], "Hugo t'a offert 10 ɱ.");
  EXPECT_EQ(note["isRead"], false);
  // Only the timestamp tag is checked, not the moment it holds.
  EXPECT_TRUE(note["createdAt"].contains("$timestamp"));

  // Read by the member, then the trigger runs once more: it stays read.
  put(kNotes + "/" + notification_id("gift_received", "g1"), {{"isRead", true}});
  // A new notice is stored with isRead false, so if this repeat rewrote the document the member
  // would see a read note turn unread again.
  EXPECT_FALSE(notify(*store_, gift("g1")).value());
  EXPECT_EQ(read(kNotes + "/" + notification_id("gift_received", "g1"))["isRead"], true);
}

// The key becomes part of a document path, so whatever characters it holds must yield one id that
// is the same on each retry and different for another key.
TEST_F(NotifyTest, KeysOfAnyShapeGiveStableIds) {
  // Slashes, a space, accents and a number sign in one key. A slash left in the id would split the
  // path into further segments.
  const std::string odd = "orgs/o1/events/é vénement#1";
  const auto id = notification_id("event_created", odd);
  EXPECT_EQ(id, notification_id("event_created", odd));
  // The two keys differ only in their ending, #1 against #12, so an id that cut or dropped the
  // tail would make them collide.
  EXPECT_NE(id, notification_id("event_created", odd + "2"));
  EXPECT_EQ(id.find('/'), std::string::npos);
  // A plain key stays readable in the id: type, dash, key.
  EXPECT_EQ(notification_id("event_created", "ev1"), "event_created-ev1");

  Notice event{.org_id = "o1",
               .uid = "lea",
               .type = "event_created",
               .key = odd,
               .data = {{"eventId", "ev1"}},
               .values = {{"name", "Afterwork"}}};
  EXPECT_TRUE(notify(*store_, event).value());
  EXPECT_FALSE(notify(*store_, event).value());
  // The note is found under the id computed above, and its data is exactly what the notice gave.
  // The values that fill the text, here the name, are not mixed into it.
  EXPECT_EQ(read(kNotes + "/" + id)["data"], json({{"eventId", "ev1"}}));
}

TEST(NoticeText, FrenchTextsWithAGeneralFallback) {
  struct Case {
    std::string type;
    std::map<std::string, std::string> values;
    std::string title;
    std::string body;
  };
  // The second gift lacks its amount, so the whole sentence falls back and Hugo's name goes too,
  // rather than leaving a gap in the text. An empty name counts as a missing one in the challenge
  // case, and an unknown type still gets a general title and body.
  const std::vector<Case> cases = {
      {"gift_received",
       {{"from", "Hugo"}, {"amount", "10"}},
       "Tu as reçu un cadeau",
       "Hugo t'a offert 10 ɱ."},
      {"gift_received",
       {{"from", "Hugo"}},
       "Tu as reçu un cadeau",
       "Un collègue t'a offert des Veraz."},
      {"event_created",
       {{"name", "Afterwork"}},
       "Nouvel événement",
       "Afterwork : inscris-toi dès maintenant."},
      {"challenge_invitation", {{"from", ""}}, "Nouveau défi", "Un collègue te lance un défi."},
      {"something_new", {}, "Nouvelle notification", "Tu as du nouveau sur Quorvel."},
  };
  for (const auto& c : cases) {
    const auto text = notice_text(c.type, c.values);
    EXPECT_EQ(text.title, c.title) << c.type;
    EXPECT_EQ(text.body, c.body) << c.type;
  }
}

TEST_F(NotifyTest, RefusesANoticeWithoutItsKeyParts) {
  // Everything but the key is filled in, so the refusal can only come from the empty key.
  auto missing_key = gift("");
  EXPECT_EQ(notify(*store_, missing_key).status().code(), Code::kInvalidArgument);
  // The refusal comes with nothing written.
  EXPECT_TRUE(ids(kNotes).empty());
}

json at(std::int64_t seconds) { return functions::timestamp_value(seconds); }

TEST_F(RetentionTest, RemovesReadNotificationsOlderThanNinetyDaysOnly) {
  // The job takes the current time as an argument, so a fixed value makes each age below exact
  // whatever the day the test runs.
  const std::int64_t now = 1'750'000'000;
  struct Case {
    std::string id;
    json data;
    bool kept;
  };
  // 91 and 89 days lie on either side of the limit. The age counts from readAt where there is one,
  // so a note created 300 days ago but read 2 days ago stays. Without readAt, createdAt decides,
  // and a read note with neither date is kept because its age is unknown.
  const std::vector<Case> cases = {
      {"read-long-ago", {{"isRead", true}, {"readAt", at(now - 91 * kDay)}}, false},
      {"read-recently", {{"isRead", true}, {"readAt", at(now - 89 * kDay)}}, true},
      {"old-but-read-lately",
       {{"isRead", true}, {"createdAt", at(now - 300 * kDay)}, {"readAt", at(now - 2 * kDay)}},
       true},
      {"unread-long-ago", {{"isRead", false}, {"createdAt", at(now - 400 * kDay)}}, true},
      {"read-without-readAt", {{"isRead", true}, {"createdAt", at(now - 100 * kDay)}}, false},
      {"read-without-dates", {{"isRead", true}}, true},
  };
  put("orgs/o1", {{"name", "Acme"}});
  put("orgs/o2", {{"name", "Beta"}});
  put("orgs/o1/users/lea", {{"pseudo", "Léa"}});
  put("orgs/o2/users/zoe", {{"pseudo", "Zoé"}});
  // Each case is stored for a member of either organisation, so a job that stopped after the first
  // one would leave notes behind.
  for (const auto& c : cases) {
    put(kNotes + "/" + c.id, c.data);
    put("orgs/o2/users/zoe/notifications/" + c.id, c.data);
  }

  // Two of the six cases are to be removed, read-long-ago and read-without-readAt, for each of two
  // members: 2 x 2 = 4.
  EXPECT_EQ(remove_old_read_notifications(*store_, now).value(), 4);
  // A second run, as after a restart in the middle, finds nothing more to do.
  EXPECT_EQ(remove_old_read_notifications(*store_, now).value(), 0);
  for (const auto& c : cases) {
    // read() gives null for a document that is gone, so the comparison covers both the kept and
    // the removed cases.
    EXPECT_EQ(!read(kNotes + "/" + c.id).is_null(), c.kept) << c.id;
    EXPECT_EQ(!read("orgs/o2/users/zoe/notifications/" + c.id).is_null(), c.kept) << c.id;
  }
}

}  // namespace
}  // namespace quorvel::domains::notifications

// The check-in reward handler: amounts by status, one credit per check-in whatever the events.
#include "domains/mood/checkin_reward.h"

#include "common/clock.h"
#include "mood/store_fixture.h"
#include "rules/iso_week.h"
#include "support/documents.h"

namespace quorvel::functions::mood {
namespace {

using nlohmann::json;
using CheckinReward = StoreFixture;

// Builds the event that a new check-in leaves for the handler, with the document as JSON text in
// after. The caller chooses the event id, so one check-in can be delivered under several.
store::OutboxEvent created(std::int64_t event_id, const std::string& path, const json& data) {
  return {.id = event_id, .handler = "mood.checkin-reward", .path = path, .after = data.dump()};
}

TEST_F(CheckinReward, CreditsByStatusOnce) {
  struct Case {
    const char* name;
    std::string checkin_id;
    json checkin;
    std::int64_t balance;  // after the event and a duplicate of it
    const char* description;
  };
  // The cases share one wallet and run in order, so each balance includes those before it: 80,
  // then 80 + 20 = 100, then 100 + 20 = 120. The last two earn nothing and leave it at 120.
  const std::vector<Case> cases = {
      {"working",
       "u1_2025-W07",
       {{"userId", "u1"}, {"weekKey", "2025-W07"}, {"status", "working"}},
       80,
       "Check-in Semaine 7, 2025"},
      {"on leave",
       "u1_2025-W08",
       {{"userId", "u1"}, {"weekKey", "2025-W08"}, {"status", "on_leave"}},
       100,
       "Check-in Semaine 8, 2025 (congé)"},
      {"sick",
       "u1_2025-W09",
       {{"userId", "u1"}, {"weekKey", "2025-W09"}, {"status", "sick"}},
       120,
       "Check-in Semaine 9, 2025 (arrêt)"},
      {"unknown status earns nothing",
       "u1_2025-W10",
       {{"userId", "u1"}, {"weekKey", "2025-W10"}, {"status", "holiday"}},
       120,
       nullptr},
      {"id of another member earns nothing",
       "u2_2025-W11",
       {{"userId", "u1"}, {"weekKey", "2025-W11"}, {"status", "working"}},
       120,
       nullptr},
  };
  // The profile has to exist before the first credit, which fails without one.
  put("orgs/o1/users/u1", {{"dovoVodir", 0}});
  std::int64_t event_id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = "orgs/o1/checkins/" + c.checkin_id;
    // At-least-once delivery: the same check-in may come twice, even as two events.
    for (int delivery = 0; delivery < 2; ++delivery) {
      // Each delivery has a new event id, so a repeat can be recognised only by its check-in. The
      // result is also ok for check-ins that earn nothing: they count as handled, not as failures
      // to retry.
      EXPECT_TRUE(credit_checkin(*store_, created(event_id++, path, c.checkin)).ok());
    }
    EXPECT_EQ(read("orgs/o1/wallets/u1")["balance"], c.balance);
    EXPECT_EQ(read("orgs/o1/users/u1")["dovoVodir"], c.balance);
    // The ledger key comes from the check-in id and is therefore the same for both deliveries,
    // which is how the second finds the credit already made.
    const auto entry = read("orgs/o1/users/u1/ledger/" + checkin_reward_key(c.checkin_id));
    if (c.description == nullptr) {
      EXPECT_TRUE(entry.is_null());
      continue;
    }
    EXPECT_EQ(entry["type"], "earn");
    EXPECT_EQ(entry["source"], "checkin");
    EXPECT_EQ(entry["description"], c.description);
  }
  // Five cases were delivered twice, ten events in all, and only the three with a known status and
  // a matching id left an entry.
  EXPECT_EQ(ids("orgs/o1/users/u1/ledger").size(), 3U);
  // Check-ins submitted long ago (history written later) are credited without an announcement;
  // one submitted now is announced.
  EXPECT_TRUE(read("orgs/o1/wallets/u1")["pendingCelebration"].is_null());
  // The current week is needed here, with a submission time one minute ago, for the credit to
  // count as recent.
  const auto week = rules::iso_week_of_day(epoch_seconds() / 86400).key();
  const json current = {{"userId", "u1"},
                        {"weekKey", week},
                        {"status", "working"},
                        {"submittedAt", timestamp_value(epoch_seconds() - 60)}};
  EXPECT_TRUE(
      credit_checkin(*store_, created(event_id, "orgs/o1/checkins/u1_" + week, current)).ok());
  const auto pending = read("orgs/o1/wallets/u1")["pendingCelebration"];
  // The announcement holds only this credit of 80, not the 120 paid silently before it.
  EXPECT_EQ(pending["amount"], 80);
  EXPECT_EQ(pending["sources"], json({"checkin"}));
}

TEST_F(CheckinReward, FailsWithoutProfileSoTheEventIsKept) {
  const json checkin = {{"userId", "u9"}, {"weekKey", "2025-W07"}, {"status", "working"}};
  // No profile was stored for u9. The handler must report an error, not skip the check-in quietly,
  // since an ok result would mark the event as handled.
  EXPECT_FALSE(credit_checkin(*store_, created(1, "orgs/o1/checkins/u9_2025-W07", checkin)).ok());
  // The failed credit must leave no wallet behind, so that a later attempt starts from nothing.
  EXPECT_TRUE(read("orgs/o1/wallets/u9").is_null());
}

}  // namespace
}  // namespace quorvel::functions::mood

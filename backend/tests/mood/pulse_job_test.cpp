// The nightly Pulse job on a real store: snapshots written for active members only, computed
// from their ledger, the same on a second run the same day, moving the last score to
// previousScore on the next day; once a day per organisation, not before 02:00 UTC.
#include "domains/mood/pulse_job.h"
#include "store_fixture.h"
#include "support/documents.h"
#include "support/test_values.h"

namespace quorvel::functions::mood {
namespace {

using nlohmann::json;
using testing::kDay;
constexpr std::int64_t kNow = 20'803 * kDay + (std::int64_t{3} * 3600);  // 2026-12-16 03:00 UTC

class PulseJob : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    put("orgs/o1", {{"name", "Acme"}});
    put("orgs/o1/users/busy", {{"displayName", "Active"}});
    put("orgs/o1/users/idle", {{"displayName", "Idle"}});
    put("orgs/o1/users/gone", {{"displayName", "Gone"}, {"isActive", false}});
    for (int back = 0; back < 10; ++back) {
      put("orgs/o1/users/busy/ledger/e" + std::to_string(back),
          {{"type", "earn"},
           {"source", "zerezuzor"},
           {"amount", 20},
           {"createdAt", timestamp_value(kNow - (back * kDay) - 60)}});
    }
    put("orgs/o1/users/idle/ledger/welcome", {{"type", "earn"},
                                              {"source", "activation"},
                                              {"amount", 50},
                                              {"createdAt", timestamp_value(kNow - 60)}});
  }
};

TEST_F(PulseJob, WritesSnapshotsOnceADayAndKeepsTheDayBefore) {
  EXPECT_EQ(run_nightly_pulse(*store_, kNow - (std::int64_t{2} * 3600)).value(),
            0);  // 01:00 UTC: not yet
  EXPECT_EQ(run_nightly_pulse(*store_, kNow).value(), 2);
  EXPECT_EQ(run_nightly_pulse(*store_, kNow + 3600).value(), 0);  // done today
  const auto busy = read("orgs/o1/users/busy/engagement/current");
  const auto idle = read("orgs/o1/users/idle/engagement/current");
  EXPECT_EQ(read("orgs/o1/users/gone/engagement/current"), nullptr);
  EXPECT_GT(busy["moodScore"].get<double>(), idle["moodScore"].get<double>());
  EXPECT_EQ(idle["moodScore"], 0);
  EXPECT_EQ(idle["level"], "starter");
  EXPECT_EQ(busy["previousScore"], busy["moodScore"]);  // first snapshot: no change
  EXPECT_EQ(busy["day"], "2026-12-16");
  EXPECT_EQ(busy["recentActions"].size(), 10U);
  EXPECT_FALSE(busy.contains("regularityGate"));

  // Computing again the same day changes nothing; the next day the score moves on.
  ASSERT_EQ(compute_organisation_pulse(*store_, "o1", kNow + 60).value(), 2);
  const auto again = read("orgs/o1/users/busy/engagement/current");
  EXPECT_EQ(again["moodScore"], busy["moodScore"]);
  EXPECT_EQ(again["previousScore"], busy["previousScore"]);
  EXPECT_EQ(again["recentActions"], busy["recentActions"]);
  ASSERT_EQ(run_nightly_pulse(*store_, kNow + (8 * kDay)).value(), 2);
  const auto later = read("orgs/o1/users/busy/engagement/current");
  EXPECT_EQ(later["previousScore"], busy["moodScore"]);
  EXPECT_LT(later["moodScore"].get<double>(), busy["moodScore"].get<double>());
  EXPECT_EQ(later["day"], "2026-12-24");
}

}  // namespace
}  // namespace quorvel::functions::mood

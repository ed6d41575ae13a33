// ISO week keys around year boundaries.
#include "rules/iso_week.h"

#include <gtest/gtest.h>

namespace quorvel::rules {
namespace {

// Days since 1970-01-01 of a few dates, with their ISO week.
TEST(IsoWeek, MatchesKnownDates) {
  struct Case {
    std::int64_t days;
    std::string key;
  };
  const std::vector<Case> cases{
      {0, "1970-W01"},      // Thursday 1970-01-01
      {20103, "2025-W03"},  // Wednesday 2025-01-15
      {20089, "2025-W01"},  // Wednesday 2025-01-01
      {20086, "2024-W52"},  // Sunday 2024-12-29
      {20454, "2026-W01"},  // Thursday 2026-01-01
      {20819, "2026-W53"},  // Friday 2027-01-01
      {20133, "2025-W07"},  // Friday 2025-02-14
  };
  for (const auto& c : cases) EXPECT_EQ(iso_week_of_day(c.days).key(), c.key) << c.days;
}

TEST(IsoWeek, ParsesAndFindsMondays) {
  auto week = parse_week_key("2025-W07");
  ASSERT_TRUE(week);
  EXPECT_EQ(monday_of(*week), 20129);  // Monday 2025-02-10
  EXPECT_TRUE(parse_week_key("2026-W53"));
  for (const char* bad : {"2025-W53", "2025-W00", "2025W07", "2025-w07", "20a5-W07", ""}) {
    EXPECT_FALSE(parse_week_key(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel::rules

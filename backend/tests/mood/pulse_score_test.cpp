// The Pulse score: its parts, its gates and its levels, on members with known activity.
#include "domains/mood/pulse_score.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

namespace quorvel::functions::mood {
namespace {

using testing::kDay;
// A Wednesday, 2026-12-16 03:00 UTC.
constexpr std::int64_t kScoreNow = 20'803 * kDay + (std::int64_t{3} * 3600);

// One action of each source on each of the given days back from now (0 = today).
std::vector<PulseAction> on_days(const std::vector<int>& days_back,
                                 const std::vector<std::string>& sources) {
  std::vector<PulseAction> actions;
  for (const int back : days_back) {
    for (const auto& source : sources) actions.push_back({kScoreNow - (back * kDay) - 60, source});
  }
  return actions;
}

std::vector<int> range(int from, int to) {
  std::vector<int> days;
  for (int day = from; day <= to; ++day) days.push_back(day);
  return days;
}

TEST(PulseScore, ScoresLevelsAndGates) {
  struct Case {
    const char* name;
    std::vector<PulseAction> actions;
    double score;
    const char* level;
    std::optional<std::string> gate;
  };
  // A check-in every 7 days over 8 weeks gives the 25 points of check-ins.
  const std::vector<int> weekly{0, 7, 14, 21, 28, 35, 42, 49};
  auto everything = on_days(range(0, 29), {"zerezuzor", "gift", "event_reward"});
  const auto checkins = on_days(weekly, {"checkin"});
  everything.insert(everything.end(), checkins.begin(), checkins.end());
  auto busy_but_absent = on_days(range(5, 29), {"zerezuzor", "gift", "event_reward"});
  busy_but_absent.insert(busy_but_absent.end(), checkins.begin() + 1, checkins.end());
  auto four_of_seven = on_days({0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
                               {"zerezuzor", "gift", "event_reward"});
  four_of_seven.insert(four_of_seven.end(), checkins.begin(), checkins.end());
  // 6 of the last 7 days and 20 of 30 (with the check-in days 7 and 14).
  auto quiet_month = on_days({0, 1, 2, 3, 4, 5, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 24, 28},
                             {"zerezuzor", "gift", "event_reward"});
  quiet_month.insert(quiet_month.end(), checkins.begin(), checkins.end());

  const std::vector<Case> cases = {
      {"nothing done", {}, 0, "starter", std::nullopt},
      {"passive credits only", on_days(range(0, 6), {"weekly_reward", "activation"}), 0, "starter",
       std::nullopt},
      // 1 of 30 days: 40/21 + 20/7 + 25/8 + 15/4 = 1.90 + 2.86 + 3.13 + 3.75.
      {"one check-in today", on_days({0}, {"checkin"}), 11.6, "starter", std::nullopt},
      {"every day, every kind, a check-in each week", everything, 100, "leader", std::nullopt},
      // 40 + 2 of 7 days (5.7) + 7 weeks of check-ins (21.9) + 15: Driver, told of the gate.
      {"active but not in the last 5 days", busy_but_absent, 82.6, "driver", "driver_gate"},
      // 40 + 4 of 7 days (11.4) + 25 + 15 = 91.4: held at 89 below Leader.
      {"a Leader's month but only 4 of the last 7 days", four_of_seven, 89, "driver",
       "driver_gate"},
      // 6 of 7 days and 20 of 30 (38.1 + 17.1 + 25 + 15 = 95.2): held at 95.
      {"nearly every day, but neither 7 of 7 nor 21 of 30", quiet_month, 95, "leader", "top_gate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pulse = compute_pulse(c.actions, kScoreNow);
    EXPECT_NEAR(pulse.score, c.score, 0.05);
    EXPECT_EQ(pulse.level, c.level);
    EXPECT_EQ(pulse.gate, c.gate);
  }
}

TEST(PulseScore, ActiveDaysCountDistinctUtcDays) {
  // 23:30 and 00:30 the next day are two days; twice the same day is one.
  const std::int64_t midnight = kScoreNow - (std::int64_t{3} * 3600);
  const std::vector<PulseAction> actions = {{midnight - 1800, "gift"},
                                            {midnight + 1800, "gift"},
                                            {midnight + 3600, "checkin"},
                                            {kScoreNow - (40 * kDay), "gift"}};
  EXPECT_EQ(active_days(actions, kScoreNow, 7), 2);
  EXPECT_EQ(active_days(actions, kScoreNow, 30), 2);
  EXPECT_EQ(active_days(actions, kScoreNow, 60), 3);
}

TEST(PulseScore, LevelRanges) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "starter"},  {19.9, "starter"}, {20, "explorer"},   {39.9, "explorer"},
      {40, "engaged"}, {59.9, "engaged"}, {60, "consistent"}, {74.9, "consistent"},
      {75, "driver"},  {89.9, "driver"},  {90, "leader"},     {100, "leader"}};
  for (const auto& [score, level] : cases) EXPECT_EQ(pulse_level(score), level) << score;
}

}  // namespace
}  // namespace quorvel::functions::mood

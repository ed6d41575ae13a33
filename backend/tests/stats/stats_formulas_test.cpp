// The indicator formulas against values worked out by hand.
#include "domains/stats/stats_formulas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel::functions::stats {
namespace {

TEST(StatsFormulas, ParticipationPulseAndLabel) {
  struct Rate {
    std::int64_t respondents, members, expected;
  };
  for (const auto& c :
       std::vector<Rate>{{11, 12, 92}, {0, 0, 0}, {3, 0, 0}, {7, 5, 100}, {1, 3, 33}, {2, 3, 67}}) {
    EXPECT_EQ(participation_rate(c.respondents, c.members), c.expected)
        << c.respondents << "/" << c.members;
  }
  struct Pulse {
    double mood;
    std::int64_t rate, activities;
    double trend;
    std::int64_t expected;
    const char* label;
  };
  // 0.4·(mood−1)/4·100 + 0.3·rate + 0.2·min(100, n/3·100) + 0.1·clamp(50 + 50·trend)
  for (const auto& c : std::vector<Pulse>{
           {3.8, 100, 0, 0, 63, "Bon"},         // 28 + 30 + 0 + 5
           {2.0, 100, 0, 0, 45, "Modéré"},      // 10 + 30 + 0 + 5
           {5.0, 100, 3, 1, 100, "Excellent"},  // 40 + 30 + 20 + 10
           {1.0, 0, 0, -2, 0, "Critique"},      // everything at its floor
           {4.0, 80, 1, 0.4, 68, "Bon"},        // 30 + 24 + 6.67 + 7 = 67.67
       }) {
    EXPECT_EQ(pulse_score(c.mood, c.rate, c.activities, c.trend), c.expected) << c.mood;
    EXPECT_EQ(pulse_label(c.expected), c.label);
  }
  EXPECT_EQ(pulse_label(80), "Excellent");
  EXPECT_EQ(pulse_label(79), "Bon");
  EXPECT_EQ(pulse_label(40), "Modéré");
  EXPECT_EQ(pulse_label(39), "Critique");
  EXPECT_EQ(pulse_score(std::nan(""), 50, 0, std::nan("")), 20);  // no NaN gets through
}

TEST(StatsFormulas, FourWeekIndicators) {
  // Moods 3, 3.5, 4, 4.5 over the window: normalised 50, 62.5, 75, 87.5 (mean 68.75); sd 0.559;
  // slope 12.5 per week → trend 37.5; rates 60, 70, 80, 90 → 75.
  const std::vector<WindowWeek> rising = {{0, 3.0, 60}, {1, 3.5, 70}, {2, 4.0, 80}, {3, 4.5, 90}};
  const auto found = window_kpis(rising, {100, 50, 50, 0}, {3.0, 4.0});
  ASSERT_TRUE(found.has_value());
  const Kpis k = found.value_or(Kpis{});
  const auto* kpis = &k;
  EXPECT_NEAR(kpis->mood_normalized, 68.75, 1e-9);
  EXPECT_NEAR(kpis->participation, 75, 1e-9);
  EXPECT_NEAR(kpis->stability, 100 * (1 - std::sqrt(0.3125)), 1e-9);
  EXPECT_NEAR(kpis->trend, 37.5, 1e-9);
  EXPECT_NEAR(kpis->health_score, 0.5 * 68.75 + 0.2 * kpis->stability + 0.3 * 75, 1e-9);
  // TrendN = clamp(50 + 2.5 · 37.5) = 100.
  EXPECT_NEAR(kpis->gpi, 0.5 * 68.75 + 0.3 * kpis->stability + 0.2 * 100, 1e-9);
  EXPECT_NEAR(kpis->engagement, 0.35 * 100 + 0.25 * 50 + 0.25 * 50, 1e-9);
  EXPECT_NEAR(kpis->cohesion.value_or(-1), 50, 1e-9);  // sd of 3 and 4 is 0.5

  // Falling, with a gap: weeks 0 and 3 only; a leaf has no cohesion.
  const auto falling = window_kpis({{0, 4.0, 50}, {3, 3.0, 50}}, {}, {3.5});
  ASSERT_TRUE(falling.has_value());
  const Kpis down = falling.value_or(Kpis{});
  EXPECT_NEAR(down.trend, -25, 1e-9);  // −25 points per 3 weeks × 3
  EXPECT_FALSE(down.cohesion.has_value());
  EXPECT_FALSE(window_kpis({{3, 4.0, 50}}, {}, {}).has_value());  // one week is not a window
}

}  // namespace
}  // namespace quorvel::functions::stats

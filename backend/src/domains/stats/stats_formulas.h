// The formulas behind the manager indicators, as the KPI library states them. Every function is
// total: no input gives NaN or infinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions::stats {

// round(100 · respondents / members), at most 100; 0 without members.
std::int64_t participation_rate(std::int64_t respondents, std::int64_t members);

// Score Pulse 0–100: Mood 40 % + Participation 30 % + Activité 20 % + Tendance 10 %, where Mood
// is the mean mood on 0–100, Activité is full at 3 events and games, and Tendance is 50 plus 50
// per mood point gained against the week before.
std::int64_t pulse_score(double mood, std::int64_t rate, std::int64_t activities,
                         double mood_trend);

// "Excellent" (80+), "Bon" (60+), "Modéré" (40+), else "Critique".
std::string pulse_label(std::int64_t score);

// Mood 1–5 on 0–100.
double mood_normalized(double mood);

// One week of a scope inside a four-week window, when the week has published figures.
struct WindowWeek {
  int offset = 0;  // 0 for the first week of the window, 3 for the last
  double mood = 0;
  std::int64_t rate = 0;
};

// Share (0–100) of the scope's members who took part at least once in the window.
struct EngagementShares {
  double checkins = 0;
  double games = 0;
  double events = 0;
  double challenges = 0;
};

struct Kpis {
  double health_score = 0;     // 0.5 · moodNormalized + 0.2 · stability + 0.3 · participation
  double mood_normalized = 0;  // the window's mean mood on 0–100
  double stability = 0;        // 100 · (1 − sd of weekly moods), within 0–100
  double participation = 0;    // mean weekly rate
  double gpi = 0;         // 0.5 · moodNormalized + 0.3 · stability + 0.2 · (50 + 2.5 · trend)
  double engagement = 0;  // 0.35 check-ins + 0.25 games + 0.25 events + 0.15 challenges
  std::optional<double> cohesion;  // 100 · (1 − sd of the child teams' moods); none below 2
  double trend = 0;  // regression slope of weekly moodNormalized × 3 (points over the window)
};

// The four-week indicators; nothing with fewer than two weeks of figures.
std::optional<Kpis> window_kpis(const std::vector<WindowWeek>& weeks,
                                const EngagementShares& shares,
                                const std::vector<double>& child_moods);

// Population standard deviation; 0 for fewer than two values.
double standard_deviation(const std::vector<double>& values);

// Rounded to `decimals` places.
double rounded(double value, int decimals);

}  // namespace quorvel::functions::stats

/*
 * Turns moods, rates and counts into bounded indicators, holding no state between calls. Two paths
 * share the small helpers: pulse_score weighs a single week into a whole number that pulse_label
 * can name, while window_kpis averages several weeks and fits a trend through them. Moods come in
 * on the 1–5 scale and pass through mood_normalized before they are weighted.
 */
#include "domains/stats/stats_formulas.h"

#include <algorithm>
#include <cmath>

namespace quorvel::functions::stats {

namespace {

constexpr double kFullActivity = 3.0;

double clamp100(double value) { return std::clamp(value, 0.0, 100.0); }

// Runs before clamp100, since std::clamp hands NaN back unchanged. Infinity becomes 0 here, not
// 100.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

std::int64_t participation_rate(std::int64_t respondents, std::int64_t members) {
  if (members <= 0 || respondents <= 0) return 0;
  const auto rate =
      std::llround(100.0 * static_cast<double>(respondents) / static_cast<double>(members));
  // More respondents than members still gives 100. The explicit type is needed because llround
  // returns long long, which may differ from std::int64_t.
  return std::min<std::int64_t>(100, rate);
}

double mood_normalized(double mood) { return clamp100(finite_or_zero((mood - 1.0) / 4.0 * 100.0)); }

// Mood 4, rate 80, 2 activities and a trend of 0.2 give 30 + 24 + 13.33 + 6 = 73.33, so 73.
std::int64_t pulse_score(double mood, std::int64_t rate, std::int64_t activities,
                         double mood_trend) {
  const double activity = std::min(100.0, static_cast<double>(activities) / kFullActivity * 100.0);
  const double tendency = clamp100(50.0 + 50.0 * finite_or_zero(mood_trend));
  const double score = 0.4 * mood_normalized(mood) + 0.3 * clamp100(static_cast<double>(rate)) +
                       0.2 * activity + 0.1 * tendency;
  return std::llround(clamp100(score));
}

std::string pulse_label(std::int64_t score) {
  if (score >= 80) return "Excellent";
  if (score >= 60) return "Bon";
  if (score >= 40) return "Modéré";
  return "Critique";
}

double standard_deviation(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return finite_or_zero(std::sqrt(squares / static_cast<double>(values.size())));
}

double rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return finite_or_zero(std::round(value * scale) / scale);
}

std::optional<Kpis> window_kpis(const std::vector<WindowWeek>& weeks,
                                const EngagementShares& shares,
                                const std::vector<double>& child_moods) {
  if (weeks.size() < 2) return std::nullopt;
  Kpis kpis;
  std::vector<double> moods;
  double mood_sum = 0;
  double rate_sum = 0;
  for (const auto& week : weeks) {
    moods.push_back(week.mood);
    mood_sum += week.mood;
    rate_sum += static_cast<double>(week.rate);
  }
  const auto n = static_cast<double>(weeks.size());
  kpis.mood_normalized = mood_normalized(mood_sum / n);
  kpis.participation = clamp100(rate_sum / n);
  // The deviation is taken on raw 1–5 moods: weeks of 3 and 4 deviate by 0.5 and give 50, and a
  // deviation of 1 or more gives 0.
  kpis.stability = clamp100(100.0 * (1.0 - standard_deviation(moods)));
  // Least-squares slope of the weekly normalised mood against the week's place in the window.
  double mean_x = 0;
  double mean_y = 0;
  for (const auto& week : weeks) {
    // Uses the stored offset, not the index, so a week absent from the window keeps its gap.
    mean_x += week.offset;
    mean_y += mood_normalized(week.mood);
  }
  mean_x /= n;
  mean_y /= n;
  double covariance = 0;
  double variance = 0;
  for (const auto& week : weeks) {
    covariance += (week.offset - mean_x) * (mood_normalized(week.mood) - mean_y);
    variance += (week.offset - mean_x) * (week.offset - mean_x);
  }
  // Three steps separate offsets 0 and 3. Moods 3 and 3.5 there normalise to 50 and 62.5, a trend
  // of 12.5. Equal offsets leave no variance to divide by.
  kpis.trend = variance > 0 ? finite_or_zero(covariance / variance * 3.0) : 0.0;
  const double trend_normalized = clamp100(50.0 + 2.5 * kpis.trend);
  // Needs no clamp: the weights sum to 1 and each part is already within 0–100.
  kpis.health_score = 0.5 * kpis.mood_normalized + 0.2 * kpis.stability + 0.3 * kpis.participation;
  kpis.gpi = 0.5 * kpis.mood_normalized + 0.3 * kpis.stability + 0.2 * trend_normalized;
  kpis.engagement = clamp100(0.35 * shares.checkins + 0.25 * shares.games + 0.25 * shares.events +
                             0.15 * shares.challenges);
  // Otherwise cohesion stays empty, which keeps it distinct from a real 0.
  if (child_moods.size() >= 2) {
    kpis.cohesion = clamp100(100.0 * (1.0 - standard_deviation(child_moods)));
  }
  return kpis;
}

}  // namespace quorvel::functions::stats

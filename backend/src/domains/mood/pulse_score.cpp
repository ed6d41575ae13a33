/*
 * Turns a list of ledger actions into a score, a level and perhaps a gate. compute_pulse() first
 * drops what is_member_action() refuses, then counts active days, kinds and check-in weeks and
 * adds up four weighted parts. The gates act on the raw sum; rounding and pulse_level() come last,
 * so the level fits the score that is shown. Nothing is read or stored here: the same actions and
 * `now` give the same result.
 */
#include "domains/mood/pulse_score.h"
#include "common/clock.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel::functions::mood {

namespace {

constexpr double kRegularityPoints = 40;
constexpr double kRecencyPoints = 20;
constexpr double kCheckinPoints = 25;
constexpr double kVarietyPoints = 15;
constexpr double kRegularDays = 21;
constexpr double kCheckinWeeks = 8;
constexpr double kVarietyKinds = 4;
constexpr double kDriverFloor = 75;
constexpr double kLeaderFloor = 90;
constexpr double kDriverCap = 89;
constexpr double kTopCap = 95;

// Monday-based week number of a day (day 0, 1970-01-01, was a Thursday).
std::int64_t week_of_day(std::int64_t day) { return (day + 3) / 7; }

}  // namespace

int active_days(const std::vector<PulseAction>& actions, std::int64_t now, std::int64_t days) {
  std::set<std::int64_t> seen;
  const std::int64_t since = now - (days * kSecondsPerDay);
  for (const auto& action : actions) {
    if (action.at >= since && action.at <= now) seen.insert(action.at / kSecondsPerDay);
  }
  return static_cast<int>(seen.size());
}

const char* pulse_level(double score) {
  if (score >= 90) return "leader";
  if (score >= 75) return "driver";
  if (score >= 60) return "consistent";
  if (score >= 40) return "engaged";
  if (score >= 20) return "explorer";
  return "starter";
}

bool is_member_action(const std::string& source) {
  return source != "activation" && source != "weekly_reward" && source != "admin_adjustment" &&
         !source.empty();
}

PulseScore compute_pulse(const std::vector<PulseAction>& all_actions, std::int64_t now) {
  std::vector<PulseAction> actions;
  for (const auto& action : all_actions) {
    if (is_member_action(action.source)) actions.push_back(action);
  }
  const int active7 = active_days(actions, now, 7);
  const int active30 = active_days(actions, now, kPulseWindowDays);
  std::set<std::string> kinds;
  std::set<std::int64_t> checkin_weeks;
  const std::int64_t this_week = week_of_day(now / kSecondsPerDay);
  for (const auto& action : actions) {
    if (action.at > now) continue;
    if (action.at >= now - (kPulseWindowDays * kSecondsPerDay)) kinds.insert(action.source);
    const std::int64_t week = week_of_day(action.at / kSecondsPerDay);
    // This week and the seven before it count, beyond the 30-day window, so the caller has to pass
    // about eight weeks of actions.
    if (action.source == "checkin" && week > this_week - static_cast<std::int64_t>(kCheckinWeeks))
      checkin_weeks.insert(week);
  }
  // With 10 active days of 30, 3 of 7, 4 check-in weeks and 2 kinds: 19.05 + 8.57 + 12.5 + 7.5 =
  // 47.62, which ends as 47.6, "engaged".
  double raw = (std::min(active30 / kRegularDays, 1.0) * kRegularityPoints) +
               (active7 / 7.0 * kRecencyPoints) +
               (static_cast<double>(checkin_weeks.size()) / kCheckinWeeks * kCheckinPoints) +
               (std::min(static_cast<double>(kinds.size()) / kVarietyKinds, 1.0) * kVarietyPoints);
  // A window of 7 × 24 h can touch eight calendar days, which lifts recency above its 20 points;
  // the clamp keeps the sum at 100.
  raw = std::clamp(raw, 0.0, 100.0);
  PulseScore result;
  // A member within reach of a gate is told about it, held back or not.
  if (raw >= kDriverFloor && active7 < 5) {
    // Four recent days with the other parts full give 91.4, cut to 89; a sum of 80 stays 80 and
    // still names the gate.
    raw = std::min(raw, kDriverCap);
    result.gate = "driver_gate";
  } else if (raw >= kLeaderFloor && active7 < 7 && active30 < kRegularDays) {
    raw = std::min(raw, kTopCap);
    result.gate = "top_gate";
  }
  result.score = std::round(raw * 10) / 10;
  result.level = pulse_level(result.score);
  return result;
}

}  // namespace quorvel::functions::mood

// The Pulse: a member's engagement score from 0 to 100 and its level, computed each night from
// what they did (their actions: check-ins, flash-mood answers, gifts, events, games, ...).
//
//   regularity  40  active days in the last 30, full at 21
//   recency     20  active days in the last 7, full at 7
//   check-ins   25  weeks with a check-in among the last 8
//   variety     15  kinds of action in the last 30 days, full at 4
//
// Gates, named in the snapshot when they apply: from Driver on, without 5 active days in the last
// 7 the score stays below Leader (89 at most, "driver_gate"); from Leader on, without 7 of 7 or 21
// of 30 it stays below the maximum (95 at most, "top_gate").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions::mood {

inline constexpr std::int64_t kPulseWindowDays = 30;

struct PulseAction {
  std::int64_t at = 0;  // seconds since 1970
  std::string source;   // the ledger's reason key
};

struct PulseScore {
  double score = 0;  // 0–100, one decimal
  std::string level;
  std::optional<std::string> gate;  // "driver_gate", "top_gate"
};

// Distinct UTC calendar days among the actions not earlier than now − days × 24 h.
int active_days(const std::vector<PulseAction>& actions, std::int64_t now, std::int64_t days);

// The level id of a score: starter 0–19, explorer 20–39, engaged 40–59, consistent 60–74,
// driver 75–89, leader 90–100.
const char* pulse_level(double score);

// Whether a ledger source is something the member did (not a welcome, weekly bonus or an
// administrator's adjustment).
bool is_member_action(const std::string& source);

PulseScore compute_pulse(const std::vector<PulseAction>& actions, std::int64_t now);

}  // namespace quorvel::functions::mood

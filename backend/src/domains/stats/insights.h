// The signals a published week of a scope raises ("insights"), with French texts and the
// actions the manager area suggests for them.
#pragma once

#include "domains/stats/stats_formulas.h"
#include "domains/stats/stats_inputs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions::stats {

// What the signals of one published week are read from.
struct InsightFacts {
  double mood = 0;
  std::array<double, 5> categories{};
  std::optional<std::array<double, 5>> previous_categories;  // the week before, when published
  std::int64_t rate = 0;
  std::optional<std::int64_t> previous_rate;
  int weeks_at_80 = 0;  // consecutive published weeks, this one included, with a rate of 80+
  std::int64_t members = 0;
  std::int64_t on_leave = 0;
  std::int64_t sick = 0;
  std::vector<std::int64_t> previous_sick;  // the two weeks before, newest first, when published
  std::optional<Kpis> kpis;
  std::int64_t threshold = kDefaultAnonymityThreshold;
};

struct Insight {
  std::string type;
  std::string severity;  // "critical", "warning", "info" or "success"
  std::string title;
  std::string description;
  double value = 0;
  double delta = 0;
  std::string period = "week";  // "week", "4weeks" or "historical"
  std::string signal;           // type and dimension: what weeksAffected follows
  int weeks_affected = 1;
};

// The signals of the week (weeksAffected left at 1: the caller follows them across weeks).
std::vector<Insight> detect_insights(const InsightFacts& facts);

// A "recurring_issue" for a negative signal seen four weeks or more in a row.
std::optional<Insight> recurring_issue(const Insight& signal);

// The actions suggested for a type (generic ones for a type without its own).
std::vector<std::string> suggested_actions(const std::string& type);

}  // namespace quorvel::functions::stats

// ISO 8601 weeks ("2025-W07"): weeks start on Monday; week 1 holds the year's first Thursday.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::rules {

struct IsoWeek {
  int year = 0;
  int week = 0;
  [[nodiscard]] std::string key() const;  // "2025-W07"
  bool operator==(const IsoWeek&) const = default;
};

// The ISO week of a day given as days since 1970-01-01 (UTC).
IsoWeek iso_week_of_day(std::int64_t days);
// Days since 1970-01-01 of the week's Monday.
std::int64_t monday_of(IsoWeek week);
// Parses "YYYY-Www" and checks that the week exists in that year.
std::optional<IsoWeek> parse_week_key(std::string_view key);

}  // namespace quorvel::rules

// Calendar months of the leaderboards ("2025-01"), in UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::functions::rewards {

struct MonthSpan {
  std::string key;     // "2025-01"
  std::int64_t start;  // first second of the month (seconds since 1970-01-01 UTC)
  std::int64_t end;    // first second of the next month
};

// The month holding the instant `epoch_seconds`.
MonthSpan month_of(std::int64_t epoch_seconds);
// The month named "YYYY-MM"; nothing for any other text.
std::optional<MonthSpan> parse_month(std::string_view key);

}  // namespace quorvel::functions::rewards

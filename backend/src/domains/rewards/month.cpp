/*
 * Turns a UTC instant or a "YYYY-MM" text into a month's key and its range in seconds. month_of
 * reduces the instant to a day and the day to a year and month, while parse_month reads those two
 * from text; both finish in span, which formats the key and computes the bounds.
 */
#include "domains/rewards/month.h"
#include "common/clock.h"

#include <charconv>
#include <cstdio>

namespace quorvel::functions::rewards {

namespace {

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March so that the leap day comes last: 1 January 2025 becomes day 306 of year
  // 2024, and the result is 20089.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

MonthSpan span(std::int64_t year, unsigned month) {
  char key[16];
  (void)std::snprintf(key, sizeof key, "%04lld-%02u", static_cast<long long>(year), month);
  const std::int64_t next_year = month == 12 ? year + 1 : year;
  const unsigned next_month = month == 12 ? 1 : month + 1;
  return {key, days_from_civil(year, month, 1) * kSecondsPerDay,
          days_from_civil(next_year, next_month, 1) * kSecondsPerDay};
}

}  // namespace

MonthSpan month_of(std::int64_t epoch_seconds) {
  std::int64_t day = epoch_seconds / kSecondsPerDay;
  // Division truncates towards zero, so instants before 1970 need a step back: -1 gives day 0,
  // corrected to -1, in December 1969.
  if (epoch_seconds % kSecondsPerDay < 0) --day;
  std::int64_t year = 0;
  unsigned month = 1;
  civil_from_days(day, year, month);
  return span(year, month);
}

std::optional<MonthSpan> parse_month(std::string_view key) {
  if (key.size() != 7 || key[4] != '-') return std::nullopt;
  int year = 0;
  unsigned month = 0;
  const auto* begin = key.data();
  // from_chars stops at the first non-digit, so the end pointers are compared: "2025-1x" would
  // otherwise pass as month 1.
  if (std::from_chars(begin, begin + 4, year).ptr != begin + 4 ||
      std::from_chars(begin + 5, begin + 7, month).ptr != begin + 7 || month < 1 || month > 12 ||
      year < 1970) {
    return std::nullopt;
  }
  return span(year, month);
}

}  // namespace quorvel::functions::rewards

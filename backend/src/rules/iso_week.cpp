/*
 * Converts between day counts since 1970-01-01 and ISO year and week pairs, in integer arithmetic
 * only. days_from_civil gives the day count of a date, and weekday and monday_of_week_one use it
 * to find where a year's weeks begin. The public functions count whole weeks from that Monday in
 * either direction.
 */
#include "rules/iso_week.h"

#include <cstdio>

namespace quorvel::rules {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the previous one and a leap
  // day comes last.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 0 = Monday ... 6 = Sunday.
int weekday(std::int64_t days) {
  const std::int64_t w = (days + 3) % 7;  // 1970-01-01 was a Thursday
  return static_cast<int>(w < 0 ? w + 7 : w);
}

std::int64_t monday_of_week_one(int year) {
  // 4 January is in week 1 of every year. In 2025 it is a Saturday (5), so week 1 starts 5 days
  // earlier, on 30 December 2024.
  const std::int64_t jan4 = days_from_civil(year, 1, 4);
  return jan4 - weekday(jan4);
}

}  // namespace

std::string IsoWeek::key() const {
  char buffer[16];
  (void)std::snprintf(buffer, sizeof buffer, "%04d-W%02d", year, week);
  return buffer;
}

IsoWeek iso_week_of_day(std::int64_t days) {
  const std::int64_t thursday = days - weekday(days) + 3;
  // The ISO year is the civil year of that week's Thursday.
  int year = 1970 + static_cast<int>(thursday / 365);
  while (days_from_civil(year, 1, 1) > thursday) --year;
  while (days_from_civil(year + 1, 1, 1) <= thursday) ++year;
  // The first Thursday is 3 days after that Monday, and 3 / 7 = 0 gives week 1; the next is 10
  // days after, giving week 2.
  const int week = static_cast<int>((thursday - monday_of_week_one(year)) / 7) + 1;
  return {year, week};
}

std::int64_t monday_of(IsoWeek week) {
  return monday_of_week_one(week.year) + static_cast<std::int64_t>(week.week - 1) * 7;
}

std::optional<IsoWeek> parse_week_key(std::string_view key) {
  if (key.size() != 8 || key[4] != '-' || key[5] != 'W') return std::nullopt;
  for (const std::size_t i : {0U, 1U, 2U, 3U, 6U, 7U}) {
    if (key[i] < '0' || key[i] > '9') return std::nullopt;
  }
  IsoWeek week{(key[0] - '0') * 1000 + (key[1] - '0') * 100 + (key[2] - '0') * 10 + (key[3] - '0'),
               (key[6] - '0') * 10 + (key[7] - '0')};
  if (week.week < 1 || week.year < 1971) return std::nullopt;
  // A week 53 that the year lacks comes back as week 1 of the next: 2025-W53 starts on 29 December
  // 2025, which is 2026-W01, so the key is refused.
  if (!(iso_week_of_day(monday_of(week)) == week)) return std::nullopt;
  return week;
}

}  // namespace quorvel::rules

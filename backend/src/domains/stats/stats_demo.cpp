#include "domains/stats/stats_demo.h"

#include "common/clock.h"
#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_job.h"
#include "rules/iso_week.h"

namespace quorvel::domains {

namespace {

using functions::stats::StatsCheckin;
using functions::stats::StatsInputs;

// The mood demo seeds the six weeks before this one; these come before them.
constexpr int kFirstOlderWeek = 7;
constexpr int kLastOlderWeek = 14;

// Older weeks were a little better: the trends show a gentle slide towards today.
StatsCheckin older_checkin(const demo::DemoPerson& person, const std::string& week, int back) {
  StatsCheckin checkin{.uid = person.uid, .week_key = week, .service_id = person.service};
  const std::string id = std::string(person.uid) + "_" + week;
  for (std::size_t k = 0; k < checkin.answers.size(); ++k) {
    const std::uint32_t roll = demo::stable_draw(id, static_cast<int>(k) + 1) % 10;
    checkin.answers.at(k) = roll < 2 ? 3 : roll < 6U + static_cast<std::uint32_t>(back % 3) ? 4 : 5;
  }
  return checkin;
}

void add_older_weeks(StatsInputs& inputs, std::int64_t now) {
  const std::int64_t this_monday = rules::monday_of(rules::iso_week_of_day(now / kSecondsPerDay));
  for (const auto& person : demo::demo_people()) {
    for (int back = kFirstOlderWeek; back <= kLastOlderWeek; ++back) {
      const auto week = rules::iso_week_of_day(this_monday - std::int64_t{7} * back).key();
      if (demo::stable_draw(std::string(person.uid) + week, 0) % 8 == 0) continue;  // skipped
      inputs.checkins.push_back(older_checkin(person, week, back));
    }
  }
}

}  // namespace

Status add_stats_demo(demo::DemoSeed& seed) {
  // Once every domain's documents are written, the weekly close for the week that just ended.
  seed.after_commit([&store = seed.store(), now = seed.now()]() -> Status {
    auto written = functions::stats::run_statistics(
        store, demo::kDemoOrgId, functions::stats::last_complete_week(now),
        functions::stats::kHistoryWeeks,
        [now](StatsInputs& inputs) { add_older_weeks(inputs, now); });
    return written.ok() ? Status::Ok() : written.status();
  });
  return Status::Ok();
}

}  // namespace quorvel::domains

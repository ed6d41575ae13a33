/*
 * Fills the demo organisation with check-ins for the six weeks before the current one. Every value
 * is drawn from the check-in's id, which joins the person and the week, with a separate salt for
 * each further draw. The loop creates the documents and gathers a matching list of credits, and a
 * callback pays those once the documents are committed.
 */
#include "domains/mood/mood_demo.h"

#include "common/clock.h"
#include "domains/mood/checkin_reward.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"

namespace quorvel::domains {

namespace {

using demo::DemoPerson;
using store::Map;

constexpr int kHistoryWeeks = 6;

// One draw serves several choices. With 213, the caller keeps the week (213 % 10 is 3), the hour
// is 9 + 213 % 8 = 14 on the Wednesday, and (213 / 10) % 20 = 1 gives "on_leave". Only "working"
// check-ins get answers and a score.
Map checkin(const DemoPerson& person, const std::string& id, const rules::IsoWeek& week,
            std::int64_t monday, std::uint32_t draw) {
  Map data = {{"id", id},
              {"orgId", demo::kDemoOrgId},
              {"userId", person.uid},
              {"weekKey", week.key()},
              {"year", week.year},
              {"week", week.week},
              {"weekStart", store::time_value(monday * kSecondsPerDay)},
              {"submittedAt", store::time_value(monday * kSecondsPerDay + 2 * kSecondsPerDay +
                                                static_cast<std::int64_t>(9 + draw % 8) * 3600)},
              {"serviceId", person.service},
              {"version", 1}};
  const std::uint32_t status_draw = (draw / 10) % 20;
  if (status_draw == 0) {
    data["status"] = "sick";
    return data;
  }
  if (status_draw == 1) {
    data["status"] = "on_leave";
    return data;
  }
  data["status"] = "working";
  Map answers;
  int sum = 0;
  // Salt 0 is already used for the week's draw, so the answers start at 1 and take one salt each.
  int salt = 1;
  for (const char* key :
       {"charge", "collaboration", "management", "engagement", "clarteAutonomie"}) {
    // Mostly 3 to 5, sometimes lower: a team in reasonable shape with a few concerns.
    const std::uint32_t roll = demo::stable_draw(id, salt++) % 10;
    // Of ten rolls, one gives 2, two give 3, four give 4 and three give 5, an average of 3.9.
    const int answer = roll == 0 ? 2 : roll < 3 ? 3 : roll < 7 ? 4 : 5;
    answers[key] = answer;
    sum += answer;
  }
  data["answers"] = std::move(answers);
  // The divisor is a double so that the fraction survives: a sum of 19 gives 3.8, not 3.
  data["score"] = sum / 5.0;
  return data;
}

}  // namespace

// Past weeks' check-ins, so that statistics, histories and wallets have something to show, with
// their rewards credited once committed (under the trigger's key, so the trigger moves nothing
// more). The current week is left open.
Status add_mood_demo(demo::DemoSeed& seed) {
  const std::int64_t today = seed.now() / kSecondsPerDay;
  const std::int64_t this_monday = rules::monday_of(rules::iso_week_of_day(today));
  std::vector<functions::mood::CheckinCredit> credits;
  for (const auto& person : demo::demo_people()) {
    for (int back = 1; back <= kHistoryWeeks; ++back) {
      const std::int64_t monday = this_monday - std::int64_t{7} * back;
      const auto week = rules::iso_week_of_day(monday);
      const std::string id = std::string(person.uid) + "_" + week.key();
      const std::uint32_t draw = demo::stable_draw(id, 0);
      if (draw % 10 == 0) continue;  // some weeks were skipped
      Map data = checkin(person, id, week, monday, draw);
      // The status is copied here because the document is moved away in the next step.
      credits.push_back({.org_id = demo::kDemoOrgId,
                         .checkin_id = id,
                         .uid = person.uid,
                         .week_key = week.key(),
                         .status = data["status"].as_string()});
      auto done =
          seed.create_missing(std::string(demo::kDemoOrgPath) + "/checkins/" + id, std::move(data));
      if (!done.ok()) return done;
    }
  }
  // The callback runs after this function has returned, so it owns the credits, while the store is
  // held by reference and must still be alive then. The first credit that fails ends the run with
  // its error.
  seed.after_commit([&store = seed.store(), credits = std::move(credits)]() -> Status {
    for (const auto& credit : credits)
      RETURN_IF_ERROR(functions::mood::credit_checkin_of(store, credit));
    return Status::Ok();
  });
  return Status::Ok();
}

}  // namespace quorvel::domains

/*
 * Gives each demo member without a snapshot one computed from invented activity. Once the
 * organisation's documents are committed, a callback draws a year of actions per member, scores
 * them with the same compute_pulse as the nightly job, and writes the snapshots together with
 * today's run record. That record has the path run_nightly_pulse looks for, so the job passes over
 * this organisation until the next day.
 */
#include "domains/mood/pulse_demo.h"

#include "domains/mood/pulse_job.h"

#include "common/clock.h"
#include "domains/mood/pulse_score.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <set>
#include <string>
#include <vector>

namespace quorvel::domains {

namespace {

using functions::mood::PulseAction;
constexpr int kYearDays = 365;

// A year of what the member did, drawn from their uid: an engagement from 10 % to 95 % of days.
std::vector<PulseAction> year_of(const std::string& uid, std::int64_t now) {
  // The remainder runs from 0 to 85, hence 10 to 95. A day is kept when its own draw from 0 to 99
  // falls below this number.
  const std::uint32_t engagement = 10 + (demo::stable_draw(uid, 11) % 86);
  std::vector<PulseAction> actions;
  // Walks back from today with at most one action a day, so the list comes out newest first, as
  // recent_actions needs.
  for (int back = 0; back < kYearDays; ++back) {
    const std::int64_t day = (now / kSecondsPerDay) - back;
    const std::string key = uid + "/" + std::to_string(day);
    if (demo::stable_draw(key, 12) % 100 >= engagement) continue;
    // Between 08:00 and 17:59:59 UTC. Today's action can therefore still lie ahead of now, and is
    // then dropped.
    const std::int64_t at =
        (day * kSecondsPerDay) + (std::int64_t{8} * 3600) + (demo::stable_draw(key, 13) % 36'000);
    if (at > now) continue;
    // Mondays and Tuesdays bring the check-in; other days a flash answer, a gift or an event.
    const std::int64_t weekday = (day + 3) % 7;  // 0 = Monday
    const std::uint32_t kind = demo::stable_draw(key, 14) % 10;
    // On Mondays and Tuesdays, kinds 0 to 5 are check-ins, 6 and 7 gifts, 8 and 9 events. On other
    // days 0 to 4 are flash answers, 5 to 7 gifts, 8 and 9 events.
    const char* source = weekday <= 1 && kind < 6 ? "checkin"
                         : kind < 5               ? "zerezuzor"
                         : kind < 8               ? "gift"
                                                  : "event_reward";
    actions.push_back({at, source});
  }
  return actions;
}

// Stops at the first action older than the window, which is right only for a list sorted newest
// first.
store::Array recent_actions(const std::vector<PulseAction>& actions, std::int64_t now) {
  store::Array recent;
  std::set<std::pair<std::int64_t, std::string>> seen;
  for (const auto& action : actions) {
    if (action.at < now - (functions::mood::kPulseWindowDays * kSecondsPerDay)) break;
    if (!seen.emplace(action.at / kSecondsPerDay, action.source).second) continue;
    recent.emplace_back(
        store::Map{{"at", store::time_value(action.at)}, {"source", action.source}});
  }
  return recent;
}

}  // namespace

// After the organisation's documents, in a commit of its own: the snapshots still missing and
// today's run record.
Status add_pulse_demo(demo::DemoSeed& seed) {
  seed.after_commit([&store = seed.store(), now = seed.now()]() -> Status {
    store::WriteBatch batch;
    for (const auto& person : demo::demo_people()) {
      const std::string uid = person.uid;
      const std::string path =
          std::string(demo::kDemoOrgPath) + "/users/" + uid + "/engagement/current";
      ASSIGN_OR_RETURN(const auto existing, store.get(path));
      if (existing.exists) continue;
      const auto actions = year_of(uid, now);
      const auto today = functions::mood::compute_pulse(actions, now);
      // The same actions scored as of one day earlier, so the snapshot has a previous score to
      // compare with from the start.
      const auto yesterday = functions::mood::compute_pulse(actions, now - kSecondsPerDay);
      store::Map snapshot{{"moodScore", today.score},
                          {"previousScore", yesterday.score},
                          {"level", today.level},
                          {"recentActions", recent_actions(actions, now)},
                          {"day", functions::mood::day_key(now / kSecondsPerDay)},
                          {"updatedAt", store::time_value(now)}};
      // Without a gate the field is left out, not stored as null.
      if (today.gate) snapshot["regularityGate"] = *today.gate;
      batch.set(path, std::move(snapshot));
    }
    // Written even when every member already had a snapshot; the count is of all demo people, not
    // of snapshots written.
    batch.set(std::string(demo::kDemoOrgPath) + "/pulseRuns/" +
                  functions::mood::day_key(now / kSecondsPerDay),
              {{"members", static_cast<std::int64_t>(demo::demo_people().size())},
               {"finishedAt", store::time_value(now)}});
    return std::move(batch).commit(store);
  });
  return Status::Ok();
}

}  // namespace quorvel::domains

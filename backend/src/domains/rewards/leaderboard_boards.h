// The leaderboard documents members read, rebuilt from the month's score documents
// (leaderboard_scores.h) whenever a member's figures change:
// - orgs/{orgId}/leaderboards/monthly_{YYYY-MM}: `individual` (members with an activity score
//   above 0: uid, displayName, photoURL, activityScore, rank, primaryServiceId, serviceName) and
//   `teams` (services of those members: serviceId, serviceName, teamScore = the sum of their
//   members' scores, rank);
// - orgs/{orgId}/leaderboards/blindtest_{YYYY-MM}: `individual` (members who played: uid,
//   displayName, photoURL, wins, gamesPlayed, rank, ...) and `teams` (teamScore = wins).
// Order: higher score first; on a tie, the member who reached it first (earlier last scoring
// entry), then by name; fewer games played first on equal wins. `rank` is the position (1, 2, 3,
// ...), the same number the list shows.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"
#include "store/value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace quorvel::functions::rewards {

// A member's figures for the month, as their score document holds them.
struct LeaderboardScore {
  std::string uid;
  std::string name;
  store::Value photo;
  std::string service_id;
  std::int64_t activity = 0;
  std::int64_t wins = 0;
  std::int64_t games = 0;
  std::int64_t last_scored = 0;
};
using MonthScores = std::map<std::string, LeaderboardScore>;  // by uid

// Rewrites the month's two documents from its score documents.
Status rebuild_month(store::Store& store, const std::string& org_id, const std::string& month_key);

// Rebuilds months on the durable scheduler's thread, so that a burst of coin movements costs
// few rewrites: months asked for while a rewrite waits or runs are rewritten together by the next
// task. Months asked for before a crash are rewritten by the daily catch-up (every organisation's
// current month, also at start-up).
class LeaderboardBoards {
 public:
  LeaderboardBoards(store::Store& store, jobs::Scheduler& scheduler,
                    std::function<std::int64_t()> clock);

  // Asks for the month's documents to be rewritten soon, with the member's new score document.
  void changed(const std::string& org_id, const std::string& month_key, const std::string& uid);

 private:
  using Month = std::pair<std::string, std::string>;  // organisation, "YYYY-MM"

  // Brings the month's scores up to date (all of them the first time, then those of `uids`) and
  // rewrites its documents. Runs on the scheduler's thread only, like every use of cache_.
  Status refresh(const Month& month, const std::set<std::string>& uids);
  Status rewrite_changed();
  Status rewrite_current_months();

  store::Store& store_;
  jobs::Scheduler& scheduler_;
  std::function<std::int64_t()> clock_;
  std::mutex mutex_;
  std::map<Month, std::set<std::string>> dirty_;
  std::map<Month, MonthScores> cache_;
};

}  // namespace quorvel::functions::rewards

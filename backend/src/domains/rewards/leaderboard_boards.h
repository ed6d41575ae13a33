// The leaderboard documents members read, rebuilt from the month's score documents
// (leaderboard_scores.h) whenever a member's figures change:
// - orgs/{orgId}/leaderboards/monthly_{YYYY-MM}: `individual` (members with an activity score
//   above 0: uid, displayName, photoURL, activityScore, rank, primaryServiceId, serviceName) and
//   `teams` (services of those members: serviceId, serviceName, teamScore = the sum of their
//   members' scores, rank);
// - orgs/{orgId}/leaderboards/blindtest_{YYYY-MM}: `individual` (members who played: uid,
//   displayName, photoURL, wins, gamesPlayed, rank, ...) and `teams` (teamScore = wins).
// Order: higher score first; on a tie, the member who reached it first (earlier last entry that
// added to that figure), then by name; fewer games played first on equal wins. `rank` is the
// position (1, 2, 3,
// ...), the same number the list shows.
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"
#include "store/value.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
  std::int64_t last_scored = 0;  // microseconds, for the activity ranking's ties
  std::int64_t last_played = 0;  // microseconds, for the games ranking's ties
};
using MonthScores = std::map<std::string, LeaderboardScore>;  // by uid

// Rewrites the month's two documents from its score documents.
Status rebuild_month(store::Store& store, const std::string& org_id, const std::string& month_key);

// Rebuilds months on its own thread, so that a burst of coin movements costs few rewrites and a
// listener sees the new ranking soon after the coins moved: months asked for while a rewrite runs
// are rewritten together by the next one. The boards are derived from the score documents, so
// months asked for before a crash are rewritten by the daily catch-up on the durable scheduler
// (every organisation's current month, also at start-up).
class LeaderboardBoards {
 public:
  LeaderboardBoards(store::Store& store, jobs::Scheduler& scheduler,
                    std::function<std::int64_t()> clock);
  ~LeaderboardBoards();
  LeaderboardBoards(const LeaderboardBoards&) = delete;
  LeaderboardBoards& operator=(const LeaderboardBoards&) = delete;

  // Asks for the month's documents to be rewritten soon, with the member's new score document.
  void changed(const std::string& org_id, const std::string& month_key, const std::string& uid);
  // Finishes the rewrite under way and stops the thread; later changes wait for the catch-up.
  // Called before the store closes.
  void stop();

 private:
  using Month = std::pair<std::string, std::string>;  // organisation, "YYYY-MM"

  void run();
  // Brings the month's scores up to date (all of them the first time, then those of `uids`) and
  // rewrites its documents. Callers hold rewrite_mutex_, like every use of cache_.
  Status refresh(const Month& month, const std::set<std::string>& uids);
  Status rewrite_changed();
  Status rewrite_current_months();

  store::Store& store_;
  std::function<std::int64_t()> clock_;
  std::mutex mutex_;  // dirty_ and stopping_
  std::condition_variable wake_;
  std::map<Month, std::set<std::string>> dirty_;
  bool stopping_ = false;
  std::mutex rewrite_mutex_;
  std::map<Month, MonthScores> cache_;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace quorvel::functions::rewards

// A member's figures for one month, computed from their ledger: the activity score of the
// "Vodu Ruzur" and the games played and won. Kept in
// orgs/{orgId}/leaderboards/monthly_{YYYY-MM}/scores/{uid}, server-only, from which
// leaderboard_boards.h builds the documents members read.
#pragma once

#include "domains/rewards/month.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::functions::rewards {

struct MemberMonth {
  std::int64_t activity = 0;      // coins earned by taking part (see counts_as_activity)
  std::int64_t wins = 0;          // blind tests and quizzes won
  std::int64_t games_played = 0;  // blind tests and quizzes entered
  // When the member last added to the activity score and to the games figures, in microseconds:
  // on equal figures, the member who reached them first ranks first.
  std::int64_t last_scored = 0;
  std::int64_t last_played = 0;
};

// An `earn` entry counts towards the activity score unless it is an administrator's adjustment,
// a refund or a prize of the leaderboard itself; transfers (gifts) never count.
bool counts_as_activity(std::string_view type, std::string_view source);

// The member's figures over `month`, from every ledger entry created in it.
Result<MemberMonth> member_month(store::Store& store, const std::string& org_id,
                                 const std::string& uid, const MonthSpan& month);

// Recomputes the member's figures for the month and stores them in their score document, with
// their name, photo and service as the profile has them now. Safe to repeat.
Status refresh_member_score(store::Store& store, const std::string& org_id, const std::string& uid,
                            const MonthSpan& month);

// "orgs/{orgId}/leaderboards/monthly_{YYYY-MM}/scores".
std::string scores_collection(const std::string& org_id, const std::string& month_key);

}  // namespace quorvel::functions::rewards

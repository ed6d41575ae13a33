/*
 * Derives a member's monthly figures by reading their ledger from newest to oldest, then stores
 * them as one score document. member_month walks the pages and sorts entries by type and source
 * into activity, wins and games; refresh_member_score joins the result with the current profile
 * and overwrites the document. Nothing is added to an earlier result, so a repeated run recomputes
 * the figures from the ledger as it then stands.
 */
#include "domains/rewards/leaderboard_scores.h"

#include "store/map_fields.h"
#include "store/query.h"
#include "store/write_batch.h"

#include <algorithm>

namespace quorvel::functions::rewards {

namespace {

constexpr std::size_t kLedgerPage = 500;

bool is_game_win(std::string_view source) {
  return source == "blindtest_win" || source == "quiz_win";
}
bool is_game_entry(std::string_view source) {
  return source == "blindtest_entry" || source == "quiz_entry";
}

// The sign is dropped: -20 and 20 both give 20. A missing or non-numeric amount counts 0, and a
// fraction is cut, 2.7 giving 2.
std::int64_t magnitude(const store::Map* data) {
  const auto* amount = store::field_of(data, "amount");
  if (amount == nullptr || !amount->is_number()) return 0;
  const auto value =
      amount->is_integer() ? amount->as_integer() : static_cast<std::int64_t>(amount->as_double());
  return value < 0 ? -value : value;
}

}  // namespace

bool counts_as_activity(std::string_view type, std::string_view source) {
  if (type != "earn") return false;
  // A prize is paid after its month has ended, so counting it would give last month's winners a
  // head start in the new one.
  if (source == "admin_adjustment" || source == "leaderboard_prize") return false;
  constexpr std::string_view kRefund = "_refund";
  return !(source.size() >= kRefund.size() &&
           source.substr(source.size() - kRefund.size()) == kRefund);
}

std::string scores_collection(const std::string& org_id, const std::string& month_key) {
  return "orgs/" + org_id + "/leaderboards/monthly_" + month_key + "/scores";
}

Result<MemberMonth> member_month(store::Store& store, const std::string& org_id,
                                 const std::string& uid, const MonthSpan& month) {
  MemberMonth figures;
  ASSIGN_OR_RETURN(auto query,
                   store::collection_query("orgs/" + org_id + "/users/" + uid + "/ledger"));
  query.order_by.push_back({.field = {"createdAt"}, .descending = true});
  query.limit = kLedgerPage;
  // Newest first, page after page, until the entries are older than the month.
  for (;;) {
    ASSIGN_OR_RETURN(const auto page, store.query(query));
    for (const auto& entry : page) {
      const store::Map* data = store::data_of(entry);
      const auto* created_at = store::field_of(data, "createdAt");
      if (created_at == nullptr || !created_at->is_timestamp()) continue;
      const auto created = created_at->as_timestamp();
      // Entries newer than the month are stepped over; one at exactly month.end belongs to the
      // next month.
      if (created.seconds >= month.end) continue;
      if (created.seconds < month.start) return figures;
      const std::string source = store::text_of(data, "source").value_or("");
      const std::string type = store::text_of(data, "type").value_or("");
      // Ties between members are decided by who scored first, to the microsecond.
      if (counts_as_activity(type, source)) {
        figures.activity += magnitude(data);
        figures.last_scored = std::max(figures.last_scored, created.to_micros());
      }
      // Games are counted by source whatever the type: a quiz entered for 5 coins as a spend and
      // won for 20 as an earn gives one game, one win and 20 of activity.
      const bool won = is_game_win(source);
      const bool entered = is_game_entry(source);
      if (won) ++figures.wins;
      if (entered) ++figures.games_played;
      if (won || entered) figures.last_played = std::max(figures.last_played, created.to_micros());
    }
    // With exactly 500 entries, a second, empty page is read and ends the loop here, so
    // page.back() below has an element to return.
    if (page.size() < kLedgerPage) return figures;
    const auto& last = page.back();
    // The id follows the timestamp so that entries sharing one instant across a page boundary can
    // be told apart.
    query.start_after = store::Array{*store::field_of(store::data_of(last), "createdAt"),
                                     store::Value(std::string(last.id()))};
  }
}

Status refresh_member_score(store::Store& store, const std::string& org_id, const std::string& uid,
                            const MonthSpan& month) {
  ASSIGN_OR_RETURN(const auto figures, member_month(store, org_id, uid, month));
  ASSIGN_OR_RETURN(const auto profile, store.get("orgs/" + org_id + "/users/" + uid));
  const store::Map* person = store::data_of(profile);
  const auto* photo = store::field_of(person, "photoURL");
  store::WriteBatch writes;
  writes.set(scores_collection(org_id, month.key) + "/" + uid,
             {{"uid", uid},
              {"displayName", store::text_of(person, "displayName").value_or("")},
              {"photoURL", photo != nullptr ? *photo : store::Value(nullptr)},
              {"primaryServiceId", store::text_of(person, "primaryServiceId").value_or("")},
              {"activityScore", figures.activity},
              {"wins", figures.wins},
              {"gamesPlayed", figures.games_played},
              {"lastScoredMicros", figures.last_scored},
              {"lastPlayedMicros", figures.last_played}});
  return std::move(writes).commit(store);
}

}  // namespace quorvel::functions::rewards

#include "domains/rewards/leaderboard_scores.h"

#include "functions/documents.h"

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

std::string text(const nlohmann::json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t magnitude(const nlohmann::json& data) {
  const auto it = data.find("amount");
  if (it == data.end() || !it->is_number()) return 0;
  const auto amount = static_cast<std::int64_t>(it->get<double>());
  return amount < 0 ? -amount : amount;
}

// The entry's time in microseconds: ties between members are decided by who scored first.
std::int64_t micros_of(const nlohmann::json& entry, std::int64_t seconds) {
  const auto& stamp =
      entry.value("createdAt", nlohmann::json()).value("$timestamp", nlohmann::json());
  const auto nanoseconds = stamp.is_object() ? stamp.value("nanoseconds", std::int64_t{0}) : 0;
  return seconds * 1'000'000 + nanoseconds / 1000;
}

}  // namespace

bool counts_as_activity(std::string_view type, std::string_view source) {
  if (type != "earn") return false;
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
  Documents documents(store);
  MemberMonth figures;
  nlohmann::json query = {{"collection", "orgs/" + org_id + "/users/" + uid + "/ledger"},
                          {"orderBy", {{{"field", {"createdAt"}}, {"direction", "desc"}}}},
                          {"limit", kLedgerPage}};
  // Newest first, page after page, until the entries are older than the month.
  for (;;) {
    auto page = documents.query(query);
    if (!page.ok()) return page.status();
    for (const auto& entry : page.value()) {
      const auto created = timestamp_seconds(entry.data.value("createdAt", nlohmann::json()));
      if (!created || *created >= month.end) continue;
      if (*created < month.start) return figures;
      const std::string source = text(entry.data, "source");
      const std::string type = text(entry.data, "type");
      bool counted = false;
      if (counts_as_activity(type, source)) {
        figures.activity += magnitude(entry.data);
        counted = true;
      }
      if (is_game_win(source)) {
        ++figures.wins;
        counted = true;
      }
      if (is_game_entry(source)) {
        ++figures.games_played;
        counted = true;
      }
      if (counted)
        figures.last_scored = std::max(figures.last_scored, micros_of(entry.data, *created));
    }
    if (page.value().size() < kLedgerPage) return figures;
    const auto& last = page.value().back();
    query["startAfter"] = {last.data.value("createdAt", nlohmann::json()), last.id};
  }
}

Status refresh_member_score(store::Store& store, const std::string& org_id, const std::string& uid,
                            const MonthSpan& month) {
  auto figures = member_month(store, org_id, uid, month);
  if (!figures.ok()) return figures.status();
  Documents documents(store);
  auto profile = documents.get("orgs/" + org_id + "/users/" + uid);
  if (!profile.ok()) return profile.status();
  const nlohmann::json person = profile.value().value_or(nlohmann::json::object());
  nlohmann::json score = {{"uid", uid},
                          {"displayName", text(person, "displayName")},
                          {"photoURL", person.value("photoURL", nlohmann::json(nullptr))},
                          {"primaryServiceId", text(person, "primaryServiceId")},
                          {"activityScore", figures->activity},
                          {"wins", figures->wins},
                          {"gamesPlayed", figures->games_played},
                          {"lastScoredMicros", figures->last_scored}};
  return documents.commit(
      nlohmann::json::array({set_write(scores_collection(org_id, month.key) + "/" + uid, score)}));
}

}  // namespace quorvel::functions::rewards

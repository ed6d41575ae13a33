#include "domains/rewards/leaderboard_boards.h"

#include "common/clock.h"
#include "domains/rewards/games_overall.h"
#include "domains/rewards/leaderboard_scores.h"
#include "domains/rewards/month.h"
#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace quorvel::functions::rewards {

namespace {

using Score = LeaderboardScore;

std::int64_t integer(const store::Map* data, std::string_view name) {
  const auto* value = store::field_of(data, name);
  if (value == nullptr || !value->is_number()) return 0;
  return value->is_integer() ? value->as_integer() : static_cast<std::int64_t>(value->as_double());
}

Score score_of(const std::string& uid, const store::Map* d) {
  const auto* photo = store::field_of(d, "photoURL");
  return {uid,
          store::text_of(d, "displayName").value_or(""),
          photo != nullptr ? *photo : store::Value(nullptr),
          store::text_of(d, "primaryServiceId").value_or(""),
          integer(d, "activityScore"),
          integer(d, "wins"),
          integer(d, "gamesPlayed"),
          integer(d, "lastScoredMicros")};
}

store::Map member_entry(const Score& s, std::size_t position,
                        const std::map<std::string, std::string>& service_names) {
  const auto service = service_names.find(s.service_id);
  return {{"uid", s.uid},
          {"displayName", s.name},
          {"photoURL", s.photo},
          {"rank", static_cast<std::int64_t>(position)},
          {"primaryServiceId",
           s.service_id.empty() ? store::Value(nullptr) : store::Value(s.service_id)},
          {"serviceName", service != service_names.end() ? service->second : std::string()}};
}

// Services ranked by the sum of their members' figure `of`.
template <typename Figure>
store::Array team_entries(const std::vector<Score>& members,
                          const std::map<std::string, std::string>& service_names, Figure of) {
  std::map<std::string, std::int64_t> totals;
  for (const auto& member : members) {
    if (!member.service_id.empty()) totals[member.service_id] += of(member);
  }
  std::vector<std::pair<std::string, std::int64_t>> ranked(totals.begin(), totals.end());
  const auto name_of = [&](const std::string& id) {
    const auto it = service_names.find(id);
    return it != service_names.end() ? it->second : id;
  };
  std::sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return name_of(a.first) < name_of(b.first);
  });
  store::Array teams;
  teams.reserve(ranked.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    teams.emplace_back(store::Map{{"serviceId", ranked[i].first},
                                  {"serviceName", name_of(ranked[i].first)},
                                  {"teamScore", ranked[i].second},
                                  {"rank", static_cast<std::int64_t>(i + 1)}});
  }
  return teams;
}

bool earlier_name(const Score& a, const Score& b) {
  return std::tie(a.last_scored, a.name, a.uid) < std::tie(b.last_scored, b.name, b.uid);
}

}  // namespace

Result<MonthScores> load_scores(store::Store& store, const std::string& org_id,
                                const std::string& month_key) {
  ASSIGN_OR_RETURN(const auto stored,
                   store::documents_in(store, scores_collection(org_id, month_key)));
  MonthScores scores;
  for (const auto& document : stored) {
    const std::string uid(document.id());
    scores[uid] = score_of(uid, store::data_of(document));
  }
  return scores;
}

Status write_month(store::Store& store, const std::string& org_id, const std::string& month_key,
                   const MonthScores& scores) {
  ASSIGN_OR_RETURN(const auto services, store::documents_in(store, "orgs/" + org_id + "/services"));
  std::map<std::string, std::string> service_names;
  for (const auto& service : services) {
    service_names[std::string(service.id())] =
        store::text_of(store::data_of(service), "name").value_or("");
  }

  std::vector<Score> active;
  std::vector<Score> players;
  for (const auto& [uid, score] : scores) {
    if (score.activity > 0) active.push_back(score);
    if (score.games > 0 || score.wins > 0) players.push_back(score);
  }
  std::sort(active.begin(), active.end(), [](const Score& a, const Score& b) {
    if (a.activity != b.activity) return a.activity > b.activity;
    return earlier_name(a, b);
  });
  std::sort(players.begin(), players.end(), [](const Score& a, const Score& b) {
    if (a.wins != b.wins) return a.wins > b.wins;
    if (a.games != b.games) return a.games < b.games;
    return earlier_name(a, b);
  });

  store::Array activity_list;
  activity_list.reserve(active.size());
  for (std::size_t i = 0; i < active.size(); ++i) {
    auto entry = member_entry(active[i], i + 1, service_names);
    entry["activityScore"] = active[i].activity;
    activity_list.emplace_back(std::move(entry));
  }
  store::Array games_list;
  games_list.reserve(players.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    auto entry = member_entry(players[i], i + 1, service_names);
    entry["wins"] = players[i].wins;
    entry["gamesPlayed"] = players[i].games;
    games_list.emplace_back(std::move(entry));
  }
  const std::string boards = "orgs/" + org_id + "/leaderboards/";
  store::WriteBatch writes;
  writes.set(
      boards + "monthly_" + month_key,
      {{"month", month_key},
       {"kind", "activity"},
       {"individual", std::move(activity_list)},
       {"teams", team_entries(active, service_names, [](const Score& s) { return s.activity; })},
       {"updatedAt", store::server_timestamp()}});
  writes.set(
      boards + "blindtest_" + month_key,
      {{"month", month_key},
       {"kind", kGamesBoardKind},
       {"individual", std::move(games_list)},
       {"teams", team_entries(players, service_names, [](const Score& s) { return s.wins; })},
       {"updatedAt", store::server_timestamp()}});
  return std::move(writes).commit(store);
}

Status rebuild_month(store::Store& store, const std::string& org_id, const std::string& month_key) {
  auto scores = load_scores(store, org_id, month_key);
  if (!scores.ok()) return scores.status();
  RETURN_IF_ERROR(write_month(store, org_id, month_key, scores.value()));
  return write_overall_games(store, org_id);
}

LeaderboardBoards::LeaderboardBoards(store::Store& store, jobs::Scheduler& scheduler,
                                     std::function<std::int64_t()> clock)
    : store_(store), scheduler_(scheduler), clock_(std::move(clock)) {
  scheduler_.on("rewards.leaderboards",
                [this](const nlohmann::json&) { return rewrite_changed(); });
  scheduler_.every("rewards.leaderboards-catch-up", kSecondsPerDay,
                   [this](const nlohmann::json&) { return rewrite_current_months(); });
}

void LeaderboardBoards::changed(const std::string& org_id, const std::string& month_key,
                                const std::string& uid) {
  bool first = false;
  {
    const std::lock_guard lock(mutex_);
    first = dirty_.empty();
    dirty_[{org_id, month_key}].insert(uid);
  }
  // One task for all the months asked for until it runs.
  if (first) scheduler_.schedule("rewards.leaderboards", 0, nlohmann::json::object());
}

Status LeaderboardBoards::refresh(const Month& month, const std::set<std::string>& uids) {
  // The overall games ranking is rewritten only when a member's games figures moved.
  bool games_changed = uids.empty();
  auto cached = cache_.find(month);
  if (cached == cache_.end()) {
    auto loaded = load_scores(store_, month.first, month.second);
    if (!loaded.ok()) return loaded.status();
    cached = cache_.emplace(month, std::move(loaded).value()).first;
    games_changed = true;
  } else {
    const std::string scores = scores_collection(month.first, month.second) + "/";
    for (const auto& uid : uids) {
      auto read = store_.get(scores + uid);
      if (!read.ok()) {
        cache_.erase(cached);  // read again in full next time
        return read.status();
      }
      const auto before = cached->second.find(uid);
      const auto games_before = before == cached->second.end()
                                    ? std::pair<std::int64_t, std::int64_t>{0, 0}
                                    : std::pair{before->second.wins, before->second.games};
      if (read->exists) {
        cached->second[uid] = score_of(uid, store::data_of(*read));
      } else {
        cached->second.erase(uid);
      }
      const auto after = cached->second.find(uid);
      const auto games_after = after == cached->second.end()
                                   ? std::pair<std::int64_t, std::int64_t>{0, 0}
                                   : std::pair{after->second.wins, after->second.games};
      games_changed = games_changed || games_before != games_after;
    }
  }
  RETURN_IF_ERROR(write_month(store_, month.first, month.second, cached->second));
  return games_changed ? write_overall_games(store_, month.first) : Status::Ok();
}

Status LeaderboardBoards::rewrite_changed() {
  std::map<Month, std::set<std::string>> months;
  {
    const std::lock_guard lock(mutex_);
    months.swap(dirty_);
  }
  Status outcome = Status::Ok();
  for (const auto& [month, uids] : months) {
    auto status = refresh(month, uids);
    if (status.ok()) continue;
    spdlog::warn("leaderboard {} {}: {}", month.first, month.second, status.message());
    const std::lock_guard lock(mutex_);
    dirty_[month].insert(uids.begin(), uids.end());  // the scheduler runs this task again later
    outcome = status;
  }
  return outcome;
}

Status LeaderboardBoards::rewrite_current_months() {
  ASSIGN_OR_RETURN(const auto organisations, store::documents_in(store_, "orgs"));
  const auto month = month_of(clock_());
  // Read afresh: the cache only speeds up the rewrites between two catch-ups.
  cache_.clear();
  for (const auto& organisation : organisations) {
    const std::string org_id(organisation.id());
    if (auto status = refresh({org_id, month.key}, {}); !status.ok()) {
      spdlog::warn("leaderboard {} {}: {}", org_id, month.key, status.message());
    }
  }
  return Status::Ok();
}

}  // namespace quorvel::functions::rewards

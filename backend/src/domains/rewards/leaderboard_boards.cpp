#include "domains/rewards/leaderboard_boards.h"

#include "domains/rewards/leaderboard_scores.h"
#include "domains/rewards/month.h"
#include "functions/documents.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace quorvel::functions::rewards {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

using Score = LeaderboardScore;

std::int64_t integer(const nlohmann::json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_number() ? static_cast<std::int64_t>(it->get<double>()) : 0;
}

std::string text(const nlohmann::json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Score score_of(const std::string& uid, const nlohmann::json& d) {
  return {uid,
          text(d, "displayName"),
          d.value("photoURL", nlohmann::json(nullptr)),
          text(d, "primaryServiceId"),
          integer(d, "activityScore"),
          integer(d, "wins"),
          integer(d, "gamesPlayed"),
          integer(d, "lastScoredMicros")};
}

nlohmann::json member_entry(const Score& s, std::size_t position,
                            const std::map<std::string, std::string>& service_names) {
  const auto service = service_names.find(s.service_id);
  return {{"uid", s.uid},
          {"displayName", s.name},
          {"photoURL", s.photo},
          {"rank", position},
          {"primaryServiceId",
           s.service_id.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.service_id)},
          {"serviceName", service != service_names.end() ? service->second : std::string()}};
}

// Services ranked by the sum of their members' figure `of`.
template <typename Figure>
nlohmann::json team_entries(const std::vector<Score>& members,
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
  nlohmann::json teams = nlohmann::json::array();
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    teams.push_back({{"serviceId", ranked[i].first},
                     {"serviceName", name_of(ranked[i].first)},
                     {"teamScore", ranked[i].second},
                     {"rank", i + 1}});
  }
  return teams;
}

bool earlier_name(const Score& a, const Score& b) {
  return std::tie(a.last_scored, a.name, a.uid) < std::tie(b.last_scored, b.name, b.uid);
}

}  // namespace

Result<MonthScores> load_scores(store::Store& store, const std::string& org_id,
                                const std::string& month_key) {
  Documents documents(store);
  auto stored = documents.list(scores_collection(org_id, month_key));
  if (!stored.ok()) return stored.status();
  MonthScores scores;
  for (const auto& document : stored.value()) {
    scores[document.id] = score_of(document.id, document.data);
  }
  return scores;
}

Status write_month(store::Store& store, const std::string& org_id, const std::string& month_key,
                   const MonthScores& scores) {
  Documents documents(store);
  auto services = documents.list("orgs/" + org_id + "/services");
  if (!services.ok()) return services.status();
  std::map<std::string, std::string> service_names;
  for (const auto& service : services.value())
    service_names[service.id] = text(service.data, "name");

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

  nlohmann::json activity_list = nlohmann::json::array();
  for (std::size_t i = 0; i < active.size(); ++i) {
    auto entry = member_entry(active[i], i + 1, service_names);
    entry["activityScore"] = active[i].activity;
    activity_list.push_back(std::move(entry));
  }
  nlohmann::json games_list = nlohmann::json::array();
  for (std::size_t i = 0; i < players.size(); ++i) {
    auto entry = member_entry(players[i], i + 1, service_names);
    entry["wins"] = players[i].wins;
    entry["gamesPlayed"] = players[i].games;
    games_list.push_back(std::move(entry));
  }
  const std::string boards = "orgs/" + org_id + "/leaderboards/";
  return documents.commit(nlohmann::json::array(
      {set_write(boards + "monthly_" + month_key,
                 {{"month", month_key},
                  {"individual", std::move(activity_list)},
                  {"teams",
                   team_entries(active, service_names, [](const Score& s) { return s.activity; })},
                  {"updatedAt", server_timestamp()}}),
       set_write(
           boards + "blindtest_" + month_key,
           {{"month", month_key},
            {"individual", std::move(games_list)},
            {"teams", team_entries(players, service_names, [](const Score& s) { return s.wins; })},
            {"updatedAt", server_timestamp()}})}));
}

Status rebuild_month(store::Store& store, const std::string& org_id, const std::string& month_key) {
  auto scores = load_scores(store, org_id, month_key);
  if (!scores.ok()) return scores.status();
  return write_month(store, org_id, month_key, scores.value());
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
  auto cached = cache_.find(month);
  if (cached == cache_.end()) {
    auto loaded = load_scores(store_, month.first, month.second);
    if (!loaded.ok()) return loaded.status();
    cached = cache_.emplace(month, std::move(loaded).value()).first;
  } else {
    Documents documents(store_);
    const std::string scores = scores_collection(month.first, month.second) + "/";
    for (const auto& uid : uids) {
      auto data = documents.get(scores + uid);
      if (!data.ok()) {
        cache_.erase(cached);  // read again in full next time
        return data.status();
      }
      if (data.value()) {
        cached->second[uid] = score_of(uid, *data.value());
      } else {
        cached->second.erase(uid);
      }
    }
  }
  return write_month(store_, month.first, month.second, cached->second);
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
  Documents documents(store_);
  auto organisations = documents.list("orgs");
  if (!organisations.ok()) return organisations.status();
  const auto month = month_of(clock_());
  // Read afresh: the cache only speeds up the rewrites between two catch-ups.
  cache_.clear();
  for (const auto& organisation : organisations.value()) {
    if (auto status = refresh({organisation.id, month.key}, {}); !status.ok()) {
      spdlog::warn("leaderboard {} {}: {}", organisation.id, month.key, status.message());
    }
  }
  return Status::Ok();
}

}  // namespace quorvel::functions::rewards

/*
 * Keeps the monthly activity and games rankings in step with the members' score documents.
 * changed() marks a member as dirty and wakes the worker thread, where run() calls
 * rewrite_changed() and that calls refresh() per month. refresh() compares the cached scores with
 * fresh reads and has write_month() write the rankings concerned, followed by the overall games
 * ranking when needed. mutex_ guards dirty_ and stopping_, while rewrite_mutex_ guards cache_ and
 * keeps the worker and the scheduled catch-up from rewriting at once. When both are held,
 * rewrite_mutex_ is taken first.
 */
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
#include <chrono>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace quorvel::functions::rewards {

namespace {

using Score = LeaderboardScore;

// Which of the month's two documents to write.
struct Boards {
  bool activity = false;
  // Written as blindtest_{month}, which also feeds the overall games ranking.
  bool games = false;
  static Boards both() { return {.activity = true, .games = true}; }
};

// A missing or non-numeric field counts as 0, and a double loses its fraction: 12.9 gives 12.
std::int64_t integer(const store::Map* data, std::string_view name) {
  const auto* value = store::field_of(data, name);
  if (value == nullptr || !value->is_number()) return 0;
  return value->is_integer() ? value->as_integer() : static_cast<std::int64_t>(value->as_double());
}

Score score_of(const std::string& uid, const store::Map* d) {
  const auto* photo = store::field_of(d, "photoURL");
  const auto last_scored = integer(d, "lastScoredMicros");
  return {uid, store::text_of(d, "displayName").value_or(""),
          photo != nullptr ? *photo : store::Value(nullptr),
          store::text_of(d, "primaryServiceId").value_or(""), integer(d, "activityScore"),
          integer(d, "wins"), integer(d, "gamesPlayed"), last_scored,
          // Score documents of earlier versions kept one time for both rankings.
          store::field_of(d, "lastPlayedMicros") != nullptr ? integer(d, "lastPlayedMicros")
                                                            : last_scored};
}

// Compares what an entry shows besides its figures; a new name or photo needs a rewrite even when
// no score moved.
bool same_person(const Score& a, const Score& b) {
  return a.name == b.name && store::equals(a.photo, b.photo) && a.service_id == b.service_id;
}
bool is_active(const Score& s) { return s.activity > 0; }
// Either figure is enough, so a member with wins but no counted games is still listed.
bool is_player(const Score& s) { return s.games > 0 || s.wins > 0; }

// What places a member in each ranking (none when they have no score document).
using Figures = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
// The unused third figure is 0 so that both rankings share one type. No score document gives all
// zeros.
Figures activity_figures(const std::optional<Score>& s) {
  return s ? Figures{s->activity, s->last_scored, 0} : Figures{};
}
Figures games_figures(const std::optional<Score>& s) {
  return s ? Figures{s->wins, s->games, s->last_played} : Figures{};
}

// Built in place, key by key: an initialiser list would copy every name and value twice, and
// the rankings hold thousands of entries.
store::Map member_entry(const Score& s, std::size_t position,
                        const std::map<std::string, std::string>& service_names,
                        std::string_view figure_name, std::int64_t figure) {
  const auto service = service_names.find(s.service_id);
  store::Map entry;
  // The keys up to uid are added in ascending order, so the end of the map is the right hint for
  // each. The figure's name may sort before them, so it is placed without a hint.
  const auto end = entry.end();
  entry.emplace_hint(end, "displayName", s.name);
  entry.emplace_hint(end, "photoURL", s.photo);
  entry.emplace_hint(end, "primaryServiceId",
                     s.service_id.empty() ? store::Value(nullptr) : store::Value(s.service_id));
  entry.emplace_hint(end, "rank", static_cast<std::int64_t>(position));
  // An unknown service leaves the name empty here, while team_entries() falls back to the id.
  entry.emplace_hint(end, "serviceName",
                     service != service_names.end() ? service->second : std::string());
  entry.emplace_hint(end, "uid", s.uid);
  entry.emplace(figure_name, figure);
  return entry;
}

// Services ranked by the sum of their members' figure `of`.
template <typename Figure>
store::Array team_entries(const std::vector<const Score*>& members,
                          const std::map<std::string, std::string>& service_names, Figure of) {
  std::map<std::string, std::int64_t> totals;
  for (const Score* member : members) {
    if (!member->service_id.empty()) totals[member->service_id] += of(*member);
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

// A month's document. The lists are moved in: an initialiser list would copy them.
store::Map board(const std::string& month_key, const char* kind, store::Array individual,
                 store::Array teams) {
  store::Map data;
  data.emplace("month", month_key);
  data.emplace("kind", kind);
  data.emplace("individual", std::move(individual));
  data.emplace("teams", std::move(teams));
  data.emplace("updatedAt", store::server_timestamp());
  return data;
}

// The ranking of the members `in` it, best first, without copying their figures.
template <typename In, typename Before>
std::vector<const Score*> ranked(const MonthScores& scores, In in, Before before) {
  // Points into scores, which must stay alive and unchanged while the result is used.
  std::vector<const Score*> listed;
  for (const auto& [uid, score] : scores) {
    if (in(score)) listed.push_back(&score);
  }
  std::sort(listed.begin(), listed.end(),
            [&](const Score* a, const Score* b) { return before(*a, *b); });
  return listed;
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
                   const MonthScores& scores, Boards boards) {
  // Returns before the services are read, so a change that moves no ranking costs no store access
  // here.
  if (!boards.activity && !boards.games) return Status::Ok();
  ASSIGN_OR_RETURN(const auto services, store::documents_in(store, "orgs/" + org_id + "/services"));
  std::map<std::string, std::string> service_names;
  for (const auto& service : services) {
    service_names[std::string(service.id())] =
        store::text_of(store::data_of(service), "name").value_or("");
  }
  const std::string prefix = "orgs/" + org_id + "/leaderboards/";
  store::WriteBatch writes;
  if (boards.activity) {
    const auto active = ranked(scores, is_active, [](const Score& a, const Score& b) {
      // At equal scores the member who got there first leads: 120 points last scored at 1000 rank
      // above 120 at 2000. The uid makes the order total.
      if (a.activity != b.activity) return a.activity > b.activity;
      return std::tie(a.last_scored, a.name, a.uid) < std::tie(b.last_scored, b.name, b.uid);
    });
    store::Array individual;
    individual.reserve(active.size());
    for (std::size_t i = 0; i < active.size(); ++i) {
      individual.emplace_back(
          member_entry(*active[i], i + 1, service_names, "activityScore", active[i]->activity));
    }
    writes.set(
        prefix + "monthly_" + month_key,
        board(month_key, "activity", std::move(individual),
              team_entries(active, service_names, [](const Score& s) { return s.activity; })));
  }
  if (boards.games) {
    const auto players = ranked(scores, is_player, [](const Score& a, const Score& b) {
      // Fewer games for the same wins rank higher: 4 wins in 5 games come before 4 in 6. After
      // that the earlier last game leads.
      if (a.wins != b.wins) return a.wins > b.wins;
      if (a.games != b.games) return a.games < b.games;
      return std::tie(a.last_played, a.name, a.uid) < std::tie(b.last_played, b.name, b.uid);
    });
    store::Array individual;
    individual.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto entry = member_entry(*players[i], i + 1, service_names, "wins", players[i]->wins);
      entry.emplace("gamesPlayed", players[i]->games);
      individual.emplace_back(std::move(entry));
    }
    writes.set(prefix + "blindtest_" + month_key,
               board(month_key, kGamesBoardKind, std::move(individual),
                     team_entries(players, service_names, [](const Score& s) { return s.wins; })));
  }
  // The catch-up at start-up rewrites the rankings from the score documents.
  return std::move(writes.rebuildable()).commit(store);
}

Status rebuild_month(store::Store& store, const std::string& org_id, const std::string& month_key) {
  auto scores = load_scores(store, org_id, month_key);
  if (!scores.ok()) return scores.status();
  RETURN_IF_ERROR(write_month(store, org_id, month_key, scores.value(), Boards::both()));
  // Runs after the month is written, because it reads the month documents back from the store.
  return write_overall_games(store, org_id);
}

LeaderboardBoards::LeaderboardBoards(store::Store& store, jobs::Scheduler& scheduler,
                                     std::function<std::int64_t()> clock)
    : store_(store), clock_(std::move(clock)), worker_([this] { run(); }) {
  // Both handlers capture this, so the scheduler must not call them once the object is gone.
  const auto catch_up = [this](const nlohmann::json&) { return rewrite_current_months(); };
  scheduler.every("rewards.leaderboards-catch-up", kSecondsPerDay, catch_up);
  // And once as this process starts, whenever the last daily one ran: rewrites asked for before a
  // crash or a power cut were lost with the process.
  scheduler.on("rewards.leaderboards-startup", catch_up);
  scheduler.schedule("rewards.leaderboards-startup", epoch_seconds(), nlohmann::json::object(),
                     "rewards.leaderboards-startup");
  // Rewrites were once tasks of the durable scheduler: one left pending by an earlier version is
  // covered by the catch-up.
  scheduler.on("rewards.leaderboards", [](const nlohmann::json&) { return Status::Ok(); });
}

LeaderboardBoards::~LeaderboardBoards() { stop(); }

void LeaderboardBoards::stop() {
  {
    // Set under the lock so that the worker cannot check the flag, miss the change and then sleep
    // through the notification.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a rewrite already under way. The check lets the destructor call stop() again after
  // an explicit call.
  if (worker_.joinable()) worker_.join();
}

void LeaderboardBoards::changed(const std::string& org_id, const std::string& month_key,
                                const std::string& uid) {
  {
    const std::lock_guard lock(mutex_);
    // Repeated changes collapse: three check-ins by one member before the worker wakes leave one
    // uid to read. The score document must already hold the change, since the worker reads it from
    // the store.
    dirty_[{org_id, month_key}].insert(uid);
  }
  wake_.notify_one();
}

void LeaderboardBoards::run() {
  // After a failed rewrite the months stay asked for: try again a little later.
  constexpr auto kRetryDelay = std::chrono::seconds(2);
  bool retry = false;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const auto ready = [this] { return stopping_ || !dirty_.empty(); };
      // After a failure dirty_ is not empty, so waiting on ready would return at once and loop
      // without pause. Only a stop cuts this wait short.
      if (retry) {
        wake_.wait_for(lock, kRetryDelay, [this] { return stopping_; });
      } else {
        wake_.wait(lock, ready);
      }
      if (stopping_) return;
      if (dirty_.empty()) continue;
    }
    // Taken once mutex_ is released, so changed() never waits for a rewrite to finish.
    const std::lock_guard rewriting(rewrite_mutex_);
    retry = !rewrite_changed().ok();
  }
}

// Must be called with rewrite_mutex_ held, since it reads and changes cache_. An empty uid set
// asks for a full reload.
Status LeaderboardBoards::refresh(const Month& month, const std::set<std::string>& uids) {
  auto cached = cache_.find(month);
  if (cached == cache_.end() || uids.empty()) {
    auto loaded = load_scores(store_, month.first, month.second);
    if (!loaded.ok()) return loaded.status();
    // The full load already contains the marked members, so none of them is read singly and both
    // rankings are written.
    cache_[month] = std::move(loaded).value();
    RETURN_IF_ERROR(write_month(store_, month.first, month.second, cache_[month], Boards::both()));
    return write_overall_games(store_, month.first);
  }
  // Only a ranking a changed member is in, or was in, is written again: a check-in leaves the
  // games ranking as it was.
  Boards boards;
  auto& scores = cached->second;
  const std::string prefix = scores_collection(month.first, month.second) + "/";
  for (const auto& uid : uids) {
    auto read = store_.get(prefix + uid);
    // Members earlier in the loop may already have new figures in the cache that no ranking shows
    // yet. Dropping the month makes the next call load it and write both rankings.
    if (!read.ok()) {
      cache_.erase(cached);  // read again in full next time
      return read.status();
    }
    std::optional<Score> before;
    if (const auto it = scores.find(uid); it != scores.end()) before = it->second;
    std::optional<Score> after;
    if (read->exists) after = score_of(uid, store::data_of(*read));
    const bool person_changed = before && after && !same_person(*before, *after);
    const auto in_activity = [](const std::optional<Score>& s) { return s && is_active(*s); };
    const auto in_games = [](const std::optional<Score>& s) { return s && is_player(*s); };
    // Both sides matter: a score falling from 5 to 0 takes the member out of the ranking, which
    // only the old score reveals. One that is 0 before and after changes nothing here.
    if ((in_activity(before) || in_activity(after)) &&
        (person_changed || activity_figures(before) != activity_figures(after))) {
      boards.activity = true;
    }
    if ((in_games(before) || in_games(after)) &&
        (person_changed || games_figures(before) != games_figures(after))) {
      boards.games = true;
    }
    // The cache follows the store only after the comparison; a deleted score document removes the
    // member.
    if (after) {
      scores[uid] = std::move(*after);
    } else {
      scores.erase(uid);
    }
  }
  RETURN_IF_ERROR(write_month(store_, month.first, month.second, scores, boards));
  // The games ranking of every month together follows the month's.
  return boards.games ? write_overall_games(store_, month.first) : Status::Ok();
}

Status LeaderboardBoards::rewrite_changed() {
  std::map<Month, std::set<std::string>> months;
  {
    const std::lock_guard lock(mutex_);
    // Takes the whole set at once, leaving dirty_ empty for changes that arrive during the
    // rewrite.
    months.swap(dirty_);
  }
  Status outcome = Status::Ok();
  for (const auto& [month, uids] : months) {
    auto status = refresh(month, uids);
    if (status.ok()) continue;
    spdlog::warn("leaderboard {} {}: {}", month.first, month.second, status.message());
    // The insert joins these uids with those marked in the meantime. The last failure is returned,
    // and run() only checks whether there was one.
    const std::lock_guard lock(mutex_);
    dirty_[month].insert(uids.begin(), uids.end());  // tried again after a pause
    outcome = status;
  }
  return outcome;
}

Status LeaderboardBoards::rewrite_current_months() {
  ASSIGN_OR_RETURN(const auto organisations, store::documents_in(store_, "orgs"));
  // One reading of the clock serves all organisations, so they share one month even when it turns
  // during the loop.
  const auto month = month_of(clock_());
  const std::lock_guard rewriting(rewrite_mutex_);
  // Read afresh: the cache only speeds up the rewrites between two catch-ups.
  cache_.clear();
  for (const auto& organisation : organisations) {
    const std::string org_id(organisation.id());
    // The empty uid set forces the full load. A failure is logged and the next organisation still
    // gets its turn; dirty_ is not touched.
    if (auto status = refresh({org_id, month.key}, {}); !status.ok()) {
      spdlog::warn("leaderboard {} {}: {}", org_id, month.key, status.message());
    }
  }
  return Status::Ok();
}

}  // namespace quorvel::functions::rewards

/*
 * Adds up an organisation's monthly games rankings into one document. The months are read oldest
 * first and folded into one Player per uid, the players are sorted and ranked, and the services'
 * totals are built from the ranked players. Everything is recomputed from the month documents on
 * each call, so running it again does not count a win twice.
 */
#include "domains/rewards/games_overall.h"

#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quorvel::functions::rewards {

namespace {

struct Player {
  store::Map latest;  // the entry of the latest month the member played in
  std::int64_t wins = 0;
  std::int64_t games = 0;
};

std::int64_t whole(const store::Map& entry, std::string_view name) {
  return store::whole_number(store::field_of(&entry, name)).value_or(0);
}

std::string text(const store::Map& entry, std::string_view name) {
  return store::text_of(&entry, name).value_or("");
}

}  // namespace

Status write_overall_games(store::Store& store, const std::string& org_id) {
  const std::string boards = "orgs/" + org_id + "/leaderboards";
  // The document written below carries no kind, so this filter keeps the overall ranking from
  // being added into itself.
  ASSIGN_OR_RETURN(auto months, store::documents_in(
                                    store, boards, {store::field_equals("kind", kGamesBoardKind)}));
  // Paths end in YYYY-MM, so text order is date order: 2025-02 comes before 2025-11.
  std::sort(months.begin(), months.end(),
            [](const auto& a, const auto& b) { return a.path < b.path; });  // oldest month first
  std::map<std::string, Player> players;
  for (const auto& month : months) {
    const auto* individual = store::field_of(store::data_of(month), "individual");
    if (individual == nullptr || !individual->is_array()) continue;
    for (const auto& value : individual->as_array()) {
      if (!value.is_map()) continue;
      const auto& entry = value.as_map();
      const auto uid = text(entry, "uid");
      if (uid.empty()) continue;
      auto& player = players[uid];
      // Replaced by each later month, so the newest name, photo and service remain.
      player.latest = entry;
      player.wins += whole(entry, "wins");
      player.games += whole(entry, "gamesPlayed");
    }
  }

  std::vector<std::pair<std::string, Player*>> ranked;
  ranked.reserve(players.size());
  // The pointers into players stay valid because the map is not changed after this.
  for (auto& [uid, player] : players) ranked.emplace_back(uid, &player);
  // The uid settles a full tie, which makes the order the same on each run. Five wins in 8 games
  // rank above five wins in 10.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    const auto& [ua, pa] = a;
    const auto& [ub, pb] = b;
    if (pa->wins != pb->wins) return pa->wins > pb->wins;
    if (pa->games != pb->games) return pa->games < pb->games;
    const auto name_a = text(pa->latest, "displayName");
    const auto name_b = text(pb->latest, "displayName");
    return name_a != name_b ? name_a < name_b : ua < ub;
  });
  store::Array individual;
  std::map<std::string, std::pair<std::string, std::int64_t>> team_totals;  // id → name, wins
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    // A copy of the latest month's entry, with that month's wins, games and rank replaced by the
    // overall ones.
    auto entry = ranked[i].second->latest;
    entry["wins"] = ranked[i].second->wins;
    entry["gamesPlayed"] = ranked[i].second->games;
    entry["rank"] = static_cast<std::int64_t>(i + 1);
    const auto service = text(entry, "primaryServiceId");
    if (!service.empty()) {
      // All of a member's wins go to the service of their latest month, including wins from months
      // spent in another.
      auto& total = team_totals[service];
      total.first = text(entry, "serviceName");
      total.second += ranked[i].second->wins;
    }
    individual.emplace_back(std::move(entry));
  }
  std::vector<std::pair<std::string, std::pair<std::string, std::int64_t>>> teams_ranked(
      team_totals.begin(), team_totals.end());
  std::sort(teams_ranked.begin(), teams_ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.second != b.second.second) return a.second.second > b.second.second;
    return a.second.first < b.second.first;
  });
  store::Array teams;
  for (std::size_t i = 0; i < teams_ranked.size(); ++i) {
    const auto& [id, total] = teams_ranked[i];
    teams.emplace_back(store::Map{{"serviceId", id},
                                  {"serviceName", total.first.empty() ? id : total.first},
                                  {"teamScore", total.second},
                                  {"rank", static_cast<std::int64_t>(i + 1)}});
  }
  store::WriteBatch writes;
  // Written even when there are no players, with both lists empty.
  writes.set(boards + "/blindtest", {{"individual", std::move(individual)},
                                     {"teams", std::move(teams)},
                                     {"updatedAt", store::server_timestamp()}});
  return std::move(writes).commit(store);
}

}  // namespace quorvel::functions::rewards

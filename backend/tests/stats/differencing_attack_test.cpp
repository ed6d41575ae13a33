// The differencing attack: a reader holding every published weekly document of a week (what an
// administrator reads) and the service tree combines the documents with every sign (+, − or left
// out). A combination isolates a group when it counts every team's own members once or not at
// all; no such group may be smaller than the floor, nor be exactly a suppressed scope.
#include "domains/stats/stats_engine.h"
#include "domains/stats/suppression.h"
#include "stats_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace quorvel::functions::stats {
namespace {

constexpr const char* kAttackedWeek = "2025-W10";
constexpr std::int64_t kFloor = 5;

struct Team {
  const char* id;
  const char* parent;  // "" for a top service
  int working;         // working respondents attributed to the team itself
  int away = 0;        // respondents on leave or sick
};

struct Shape {
  const char* name;
  std::vector<Team> teams;
};

// Figures as a reader sees them: respondents, working respondents and the sum of moods.
struct Figures {
  std::int64_t all = 0;
  std::int64_t working = 0;
  double mood_sum = 0;
};

StatsInputs inputs_of(const Shape& shape) {
  StatsInputs in;
  int person = 0;
  for (const auto& team : shape.teams) {
    in.services.push_back({.id = team.id, .name = team.id, .parent_id = team.parent});
    for (int i = 0; i < team.working + team.away; ++i) {
      const std::string uid = "p" + std::to_string(++person);
      in.members.push_back({.uid = uid, .primary_service_id = team.id});
      // Moods differ from person to person, so equal sums do not happen by chance.
      const double mood = 1 + ((person * 7) % 17) / 4.0;
      in.checkins.push_back(i < team.working
                                ? working(uid, kAttackedWeek, team.id, same(std::min(mood, 5.0)))
                                : away(uid, kAttackedWeek, team.id, CheckinStatus::kSick));
    }
  }
  return in;
}

// The teams (own members only) with respondents inside each scope.
std::map<std::string, std::set<std::string>> populated_teams(const StatsInputs& in) {
  std::map<std::string, std::string> parent;
  for (const auto& s : in.services) parent[s.id] = s.parent_id;
  std::map<std::string, std::set<std::string>> out;
  for (const auto& c : in.checkins) {
    out["global"].insert(c.service_id);
    for (std::string at = c.service_id; !at.empty(); at = parent[at]) out[at].insert(c.service_id);
  }
  return out;
}

// What each scope truly holds, from the inputs.
std::map<std::string, Figures> truth(const StatsInputs& in) {
  std::map<std::string, std::string> parent;
  for (const auto& s : in.services) parent[s.id] = s.parent_id;
  std::map<std::string, Figures> out;
  for (const auto& c : in.checkins) {
    std::vector<std::string> scopes{"global"};
    for (std::string at = c.service_id; !at.empty(); at = parent[at]) scopes.push_back(at);
    for (const auto& scope : scopes) {
      auto& f = out[scope];
      ++f.all;
      if (c.status != CheckinStatus::kWorking) continue;
      ++f.working;
      f.mood_sum += c.answers[0];
    }
  }
  return out;
}

TEST(DifferencingAttack, NoSubtractionIsolatesASmallGroupOrASuppressedScope) {
  const std::vector<Shape> shapes = {
      {"a parent minus its other child", {{"p", "", 0}, {"c1", "p", 6}, {"c2", "p", 3}}},
      {"a parent's own members", {{"p", "", 2}, {"c1", "p", 6}, {"c2", "p", 6}}},
      {"the organisation minus one service", {{"t1", "", 6}, {"t2", "", 7}, {"t3", "", 2}}},
      {"two small siblings", {{"p", "", 0}, {"c1", "p", 3}, {"c2", "p", 3}, {"c3", "p", 6}}},
      {"a deep chain", {{"a", "", 5}, {"b", "a", 1}, {"c", "b", 4}, {"t", "", 6}}},
      {"an only child", {{"p", "", 0}, {"c", "p", 4}, {"t", "", 6}}},
      {"sick members only", {{"p", "", 0, 2}, {"c1", "p", 6}, {"t", "", 6}}},
      {"a suppressed pair under one parent",
       {{"p", "", 0}, {"big", "p", 6}, {"mid", "p", 1}, {"small", "mid", 3}, {"t", "", 5}}},
      {"three levels",
       {{"d", "", 1},
        {"x", "d", 5},
        {"x1", "x", 2},
        {"x2", "x", 6},
        {"y", "d", 0},
        {"y1", "y", 3},
        {"y2", "y", 5}}},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const auto in = inputs_of(shape);
    auto docs = compute_statistics(in, kAttackedWeek);
    ASSERT_TRUE(docs.ok());
    const auto real = truth(in);
    const auto teams_of = populated_teams(in);
    std::vector<Figures> shown;
    std::vector<std::string> shown_scopes;
    std::vector<std::string> hidden;
    for (const auto& [scope, figures] : real) {
      const auto* doc = document(*docs, weekly_id(scope, kAttackedWeek));
      ASSERT_NE(doc, nullptr) << scope;
      if (at(doc, "isAnonymized")->as_bool()) {
        EXPECT_EQ(at(doc, "mood"), nullptr);
        hidden.push_back(scope);
        continue;
      }
      const auto all = static_cast<std::int64_t>(number_at(doc, "checkin.respondentCount"));
      const auto away = static_cast<std::int64_t>(number_at(doc, "checkin.absences.total"));
      shown.push_back({all, all - away, number_at(doc, "mood.global") * double(all - away)});
      shown_scopes.push_back(scope);
    }
    ASSERT_FALSE(hidden.empty()) << "the shape should hide something";
    ASSERT_LT(shown.size(), 12U);
    // Every combination with signs −1, 0, +1 of what is shown.
    std::vector<int> sign(shown.size(), -1);
    for (bool more = true; more;) {
      Figures derived;
      double slack = 0;
      std::map<std::string, int> times;  // how often each team's own members are counted
      for (std::size_t i = 0; i < shown.size(); ++i) {
        for (const auto& team : teams_of.at(shown_scopes[i])) times[team] += sign[i];
        derived.all += sign[i] * shown[i].all;
        derived.working += sign[i] * shown[i].working;
        derived.mood_sum += sign[i] * shown[i].mood_sum;
        slack += sign[i] != 0 ? 0.005 * double(shown[i].working) : 0;
      }
      std::set<std::string> group;
      bool is_group = true;
      for (const auto& [team, n] : times) {
        if (n == 1) group.insert(team);
        is_group = is_group && (n == 0 || n == 1);
      }
      if (is_group && !group.empty()) {
        const bool small = (derived.working > 0 && derived.working < kFloor) ||
                           (derived.all > 0 && derived.all < kFloor);
        EXPECT_FALSE(small) << "a group of " << derived.all << " isolated";
        for (const auto& scope : hidden) {
          const auto& f = real.at(scope);
          if (f.all == 0) continue;
          const bool recovered = group == teams_of.at(scope) && derived.working == f.working &&
                                 std::abs(derived.mood_sum - f.mood_sum) <= slack + 1e-6;
          EXPECT_FALSE(recovered) << scope << " recovered";
        }
      }
      more = false;
      for (auto& s : sign) {
        if (s < 1) {
          ++s;
          more = true;
          break;
        }
        s = -1;
      }
    }
  }
}

TEST(DifferencingAttack, ComplementarySuppressionOnlyWhereNeeded) {
  // The organisation minus one small service: one more service goes with it (the smaller of the
  // two others), and nothing is suppressed when every residual is large.
  const auto hidden = [](const Shape& shape) {
    auto docs = compute_statistics(inputs_of(shape), kAttackedWeek);
    std::vector<std::string> out;
    for (const auto& d : *docs) {
      if (d.id.starts_with("weekly_") && d.id.ends_with(kAttackedWeek) &&
          at(&d.data, "isAnonymized")->as_bool()) {
        out.push_back(d.id);
      }
    }
    return out;
  };
  EXPECT_EQ(hidden({"", {{"t1", "", 6}, {"t2", "", 7}, {"t3", "", 2}}}),
            (std::vector<std::string>{"weekly_t1_2025-W10", "weekly_t3_2025-W10"}));
  EXPECT_TRUE(hidden({"", {{"t1", "", 6}, {"t2", "", 7}, {"t3", "", 5}}}).empty());
}

}  // namespace
}  // namespace quorvel::functions::stats

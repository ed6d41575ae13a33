// The statistics documents of small organisations against figures worked out by hand, the
// anonymity floor, week semantics and bad input.
#include "domains/stats/stats_engine.h"
#include "stats_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorvel::functions::stats {
namespace {

constexpr const char* kWeek = "2025-W10";
constexpr const char* kBefore = "2025-W09";

// Alpha (one lead) > Alpha Un (six members); Beta (five members).
StatsInputs two_teams() {
  // Twelve members in all: six in Alpha Un, five in Beta and the lead. Many figures below depend
  // on these counts, so a change here means working the tables out again.
  StatsInputs in;
  in.services = {{.id = "a", .name = "Alpha"},
                 {.id = "a1", .name = "Alpha Un", .parent_id = "a"},
                 {.id = "b", .name = "Beta"}};
  add_members(in, "u", "a1", 6);
  add_members(in, "v", "b", 5);
  // The lead never checks in, which is why Alpha's rate is 6 of 7, or 86 %, while Alpha Un's is
  // 100 %.
  in.members.push_back({.uid = "lead", .primary_service_id = "a"});
  // u5 alone gives uneven answers, so that dimensions can be told apart: the first, charge,
  // averages (4+5+3+4+2)/5 = 3.6 and the last, clarteAutonomie, (4+5+3+4+1)/5 = 3.4. u6 is away,
  // so it counts as having answered but adds no mood.
  in.checkins = {
      working("u1", kWeek, "a1", same(4)),         working("u2", kWeek, "a1", same(5)),
      working("u3", kWeek, "a1", same(3)),         working("u4", kWeek, "a1", same(4)),
      working("u5", kWeek, "a1", {2, 3, 4, 5, 1}), away("u6", kWeek, "a1", CheckinStatus::kSick)};
  for (int i = 1; i <= 5; ++i) {
    in.checkins.push_back(working("v" + std::to_string(i), kWeek, "b", same(2)));
  }
  return in;
}

TEST(StatsEngine, WeeklyFiguresMatchTheHandComputedOnes) {
  auto docs = compute_statistics(two_teams(), kWeek);
  ASSERT_TRUE(docs.ok()) << docs.status().message();
  // One expected number: the document's id and a dotted path to the field inside it.
  struct Expect {
    const char* id;
    const char* field;
    double value;
  };
  // Alpha Un: moods 4, 5, 3, 4, 3 → 3.8; charge 4, 5, 3, 4, 2 → 3.6; six of six answered (one
  // sick); Pulse 0.4·70 + 0.3·100 + 0 + 0.1·50 = 63. Alpha counts Alpha Un and its lead (7).
  // Global: ten moods summing to 29 → 2.9, eleven of twelve answered → 92 %,
  // Pulse 0.4·47.5 + 0.3·92 + 0 + 5 = 51.6 → 52.
  const std::vector<Expect> table = {
      {"weekly_a1_2025-W10", "mood.global", 3.8},
      {"weekly_a1_2025-W10", "mood.categories.charge.average", 3.6},
      {"weekly_a1_2025-W10", "mood.categories.clarteAutonomie.average", 3.4},
      {"weekly_a1_2025-W10", "checkin.rate", 100},
      {"weekly_a1_2025-W10", "checkin.respondentCount", 6},
      {"weekly_a1_2025-W10", "checkin.absences.total", 1},
      {"weekly_a1_2025-W10", "checkin.absences.sick", 0},  // split only from the floor on
      {"weekly_a1_2025-W10", "pulseScore", 63},
      {"weekly_a1_2025-W10", "pulseDelta", 0},
      {"weekly_a1_2025-W10", "memberCount", 6},
      {"weekly_a_2025-W10", "memberCount", 7},
      {"weekly_a_2025-W10", "checkin.rate", 86},
      {"weekly_a_2025-W10", "mood.global", 3.8},
      {"weekly_b_2025-W10", "pulseScore", 45},
      {"weekly_global_2025-W10", "mood.global", 2.9},
      {"weekly_global_2025-W10", "checkin.rate", 92},
      {"weekly_global_2025-W10", "pulseScore", 52},
      {"weekly_global_2025-W10", "memberCount", 12},
      {"pulse_a1", "pulseScore", 63},
      {"pulse_a1", "checkin.rate", 100},
      {"pulse_global", "mood.global", 2.9},
  };
  // Beta's Pulse of 45 follows the same sum as above: a mood of 2.0 on the 1 to 5 scale is 25 of
  // 100, so 0.4·25 + 0.3·100 + 0 + 0.1·50 = 45.
  for (const auto& e : table) {
    const auto* doc = document(*docs, e.id);
    // The lookup gives null for an id that was not produced, so this must stop the test before the
    // field is read.
    ASSERT_NE(doc, nullptr) << e.id;
    EXPECT_NEAR(number_at(doc, e.field), e.value, 1e-9) << e.id << " " << e.field;
  }
  const auto* beta = document(*docs, "weekly_b_2025-W10");
  EXPECT_EQ(at(beta, "pulseLabel")->as_string(), "Modéré");
  // Every dimension of Beta sits at 2.0: five warnings titled after the dimension.
  const auto& insights = at(beta, "insights")->as_array();
  int low = 0;
  for (const auto& insight : insights) {
    const auto& i = insight.as_map();
    // Beta may carry insights of other types; only the low dimensions are counted.
    if (i.at("type").as_string() != "mood_category_low") continue;
    ++low;
    EXPECT_EQ(i.at("severity").as_string(), "warning");
    EXPECT_TRUE(i.at("title").as_string().ends_with(" sous tension"));
    EXPECT_FALSE(i.at("suggestedActions").as_array().empty());
    // No earlier week has check-ins, so the run of low weeks begins with this one.
    EXPECT_EQ(i.at("weeksAffected").as_integer(), 1);
  }
  EXPECT_EQ(low, 5);
  // Histories: twelve weeks, oldest first, ending with the closed week; empty weeks read 0.
  const auto* analytics = document(*docs, "analytics_a1");
  const auto& pulse = at(analytics, "pulseHistory")->as_array();
  ASSERT_EQ(pulse.size(), 12U);
  EXPECT_EQ(pulse.back().as_map().at("weekId").as_string(), kWeek);
  EXPECT_EQ(pulse.back().as_map().at("value").as_integer(), 63);
  // Twelve weeks ending at W10 begin at 2024-W51, where nobody checked in.
  EXPECT_EQ(pulse.front().as_map().at("value").as_integer(), 0);
  EXPECT_EQ(at(document(*docs, "analytics_global"), "serviceParticipation")->as_array().size(), 2U);
  EXPECT_EQ(at(document(*docs, "pulse_a1"), "kpisWindow.endWeek")->as_string(), kWeek);
  // The window spans four weeks with both ends counted, W07 to W10.
  EXPECT_EQ(at(document(*docs, "pulse_a1"), "kpisWindow.startWeek")->as_string(), "2025-W07");
  EXPECT_EQ(at(document(*docs, "pulse_a1"), "kpis"), nullptr);  // one week is not a window
}

TEST(StatsEngine, DeltasFollowThePreviousWeekAndSignalsCountTheirWeeks) {
  auto in = two_teams();
  // The week before, Beta answered 3 everywhere, then 2: a decline in every dimension.
  for (int i = 1; i <= 5; ++i) {
    in.checkins.push_back(working("v" + std::to_string(i), kBefore, "b", same(3)));
    // W08 gives the W09 Pulse a trend to work with: 3.0 - 2.4 = 0.6, the factor in the sum below.
    in.checkins.push_back(working("v" + std::to_string(i), "2025-W08", "b", same(2.4)));
  }
  auto docs = compute_statistics(in, kWeek);
  ASSERT_TRUE(docs.ok());
  const auto* beta = document(*docs, "weekly_b_2025-W10");
  // A trend is this week's average minus the previous week's: 2.0 - 3.0 = -1.0.
  EXPECT_NEAR(number_at(beta, "mood.globalTrend"), -1.0, 1e-9);
  EXPECT_NEAR(number_at(beta, "mood.categories.management.trend"), -1.0, 1e-9);
  // W09: 0.4·50 + 30 + 0 + 0.1·clamp(50 + 50·0.6) = 20 + 30 + 8 = 58; W10: 10 + 30 + 0 + 0 = 40.
  EXPECT_NEAR(number_at(beta, "pulseScore"), 40, 1e-9);
  // The delta compares two published scores, 40 - 58.
  EXPECT_NEAR(number_at(beta, "pulseDelta"), -18, 1e-9);
  int declines = 0;
  for (const auto& insight : at(beta, "insights")->as_array()) {
    const auto& i = insight.as_map();
    if (i.at("type").as_string() == "mood_decline") {
      ++declines;
      EXPECT_TRUE(i.at("title").as_string().ends_with(" en baisse"));
    }
    // Low in W08, not in W09 (3.0), low again in W10: the run starts again at 1.
    if (i.at("type").as_string() == "mood_category_low") {
      EXPECT_EQ(i.at("weeksAffected").as_integer(), 1);
    }
  }
  // One decline per dimension, as all five fell from 3 to 2.
  EXPECT_EQ(declines, 5);
  // Low two weeks running once W09 is low too.
  for (auto& c : in.checkins) {
    // Only W09 is rewritten, from 3 to 2.2; W08 keeps its 2.4 and W10 its 2.
    if (c.week_key == kBefore) c.answers = same(2.2);
  }
  // This replaces the earlier result, so pointers taken from it, such as beta, must not be used
  // from here on. The document is looked up again below.
  docs = compute_statistics(in, kWeek);
  ASSERT_TRUE(docs.ok());
  for (const auto& insight : at(document(*docs, "weekly_b_2025-W10"), "insights")->as_array()) {
    const auto& i = insight.as_map();
    if (i.at("type").as_string() == "mood_category_low") {
      // W08 at 2.4, W09 at 2.2 and W10 at 2.0 are all low, so the run counts three weeks. The 3.0
      // that broke it before is gone.
      EXPECT_EQ(i.at("weeksAffected").as_integer(), 3);
    }
  }
}

TEST(StatsEngine, TheFloorLeavesEveryFigureOut) {
  struct Case {
    int respondents;
    bool anonymised;
  };
  // The cases sit on both sides of the floor of 5: four respondents hide the figures, five already
  // show them. The service has eight members each time, so it is respondents that count, not
  // members.
  for (const auto& c : std::vector<Case>{{4, true}, {5, false}, {6, false}}) {
    StatsInputs in;
    in.services = {{.id = "s", .name = "Solo"}};
    add_members(in, "m", "s", 8);
    for (int i = 1; i <= c.respondents; ++i) {
      // Moods run 2, 3, 4, 5, 1, 2, so the true average is well above 0 in every case (3.5 for
      // four respondents). A 0 in the history can then only mean a hidden week.
      in.checkins.push_back(working("m" + std::to_string(i), kWeek, "s", same(1 + i % 5)));
    }
    auto docs = compute_statistics(in, kWeek);
    ASSERT_TRUE(docs.ok());
    // The organisation has this one service, so the global documents rest on the same people and
    // must be hidden with it.
    for (const char* id : {"weekly_s_2025-W10", "pulse_s", "weekly_global_2025-W10"}) {
      const auto* doc = document(*docs, id);
      ASSERT_NE(doc, nullptr);
      EXPECT_EQ(at(doc, "isAnonymized")->as_bool(), c.anonymised) << id << c.respondents;
      EXPECT_EQ(at(doc, "anonymityThreshold")->as_integer(), 5);
      // The member count stays in a hidden document, as does the threshold itself.
      EXPECT_EQ(at(doc, "memberCount")->as_integer(), 8);
      if (!c.anonymised) continue;
      for (const char* key : {"mood", "insights", "pulseScore", "pulseDelta", "checkin", "kpis",
                              "events", "games", "challenges", "pulseLabel"}) {
        // The keys must be missing altogether; a zero or an empty value would fail here.
        EXPECT_EQ(at(doc, key), nullptr) << id << " keeps " << key;
      }
    }
    const auto& history = at(document(*docs, "analytics_s"), "moodHistory")->as_array();
    // Histories keep their entry for a hidden week but give it the value 0, so the true average
    // doesn't leak through the analytics document.
    EXPECT_EQ(history.back().as_map().at("value").as_double() == 0, c.anonymised);
  }
}

// Each case spoils a fresh copy of the two teams in one way, then checks the figure that would
// move if the bad input counted. Afterwards the documents of every case are searched for numbers
// that are not finite.
TEST(StatsEngine, BadInputCountsNowhereAndNeverGivesNaN) {
  struct Case {
    const char* name;
    std::function<void(StatsInputs&)> change;
    std::function<void(const std::vector<StatsDocument>&)> check;
  };
  const std::vector<Case> cases = {
      {"a member of another organisation",
       [](StatsInputs& in) {
         // Neither uid is among the members. Counting them would raise Beta's respondents from 5
         // to 7.
         in.checkins.push_back(working("stranger", kWeek, "b", same(5)));
         in.checkins.push_back(working("stranger2", kWeek, "b", same(5)));
       },
       [](const auto& docs) {
         EXPECT_EQ(number_at(document(docs, "weekly_b_2025-W10"), "checkin.respondentCount"), 5);
       }},
      {"a second check-in of the same week",
       [](StatsInputs& in) { in.checkins.push_back(working("v1", kWeek, "b", same(5))); },
       [](const auto& docs) {
         // The first check-in stands. Taking the later one instead would give (5 + 4·2)/5 = 2.6,
         // and counting both 15/6 = 2.5.
         EXPECT_NEAR(number_at(document(docs, "weekly_b_2025-W10"), "mood.global"), 2.0, 1e-9);
       }},
      {"a check-in of a malformed week",
       [](StatsInputs& in) { in.checkins.push_back(working("u6", "2025-10", "a1", same(5))); },
       [](const auto& docs) {
         // Had the answer been taken into W10, the average would be (19 + 5)/6 = 4.0 instead of
         // 19/5 = 3.8.
         EXPECT_NEAR(number_at(document(docs, "weekly_a1_2025-W10"), "mood.global"), 3.8, 1e-9);
       }},
      {"a cycle of parents",
       [](StatsInputs& in) {
         in.services.push_back({.id = "x", .name = "X", .parent_id = "y"});
         in.services.push_back({.id = "y", .name = "Y", .parent_id = "x"});
         // Both members belong to y, so a count of 2 on x shows that y really hangs below it.
         add_members(in, "x", "y", 2);
       },
       [](const auto& docs) {
         // Broken at "x" (the smaller id): x is a top service and y sits below it.
         EXPECT_EQ(number_at(document(docs, "weekly_x_2025-W10"), "memberCount"), 2);
         // The two people add to the twelve once each, although they are reached through a broken
         // cycle.
         EXPECT_EQ(number_at(document(docs, "weekly_global_2025-W10"), "memberCount"), 14);
       }},
      {"an orphan and an inactive parent",
       [](StatsInputs& in) {
         in.services.push_back({.id = "o", .name = "Orphelin", .parent_id = "gone"});
         in.services.push_back({.id = "old", .name = "Ancien", .active = false});
         // Its parent exists but is inactive, unlike the orphan's, which doesn't exist at all.
         // Both children must keep documents of their own.
         in.services.push_back({.id = "k", .name = "Enfant", .parent_id = "old"});
         add_members(in, "o", "o", 1);
       },
       [](const auto& docs) {
         EXPECT_NE(document(docs, "pulse_o"), nullptr);
         EXPECT_NE(document(docs, "pulse_k"), nullptr);
         EXPECT_EQ(document(docs, "pulse_old"), nullptr);
         // Twelve plus the one member of the orphan service.
         EXPECT_EQ(number_at(document(docs, "weekly_global_2025-W10"), "memberCount"), 13);
       }},
      {"a week without any respondent", [](StatsInputs& in) { in.checkins.clear(); },
       [](const auto& docs) {
         const auto* doc = document(docs, "weekly_global_2025-W10");
         // Both flags are set: a week with no respondents is below the floor as well as empty.
         EXPECT_TRUE(at(doc, "hasNoData")->as_bool());
         EXPECT_TRUE(at(doc, "isAnonymized")->as_bool());
       }},
      {"a service without members",
       [](StatsInputs& in) { in.services.push_back({.id = "e", .name = "Vide"}); },
       [](const auto& docs) {
         // A service with nobody in it still gets its document. Its rate and averages have a zero
         // divisor, which the search for non-finite numbers below covers.
         EXPECT_EQ(number_at(document(docs, "weekly_e_2025-W10"), "memberCount"), 0);
         EXPECT_TRUE(at(document(docs, "weekly_e_2025-W10"), "hasNoData")->as_bool());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one change doesn't carry over into the next.
    auto in = two_teams();
    c.change(in);
    auto docs = compute_statistics(in, kWeek);
    ASSERT_TRUE(docs.ok());
    c.check(*docs);
    // No figure anywhere is NaN or infinite.
    const std::function<void(const store::Value&)> finite = [&](const store::Value& v) {
      if (v.is_double()) EXPECT_TRUE(std::isfinite(v.as_double()));
      if (v.is_map()) {
        for (const auto& [k, inner] : v.as_map()) finite(inner);
      }
      if (v.is_array()) {
        for (const auto& inner : v.as_array()) finite(inner);
      }
    };
    for (const auto& d : *docs) finite(store::Value(d.data));
  }
  // A week must be well formed and also exist: 2021 has only 52 ISO weeks, so its W53 is refused.
  for (const char* week : {"2025-W54", "2025-10", "", "2021-W53", "abcd-W01"}) {
    EXPECT_FALSE(compute_statistics(two_teams(), week).ok()) << week;
  }
  // 2020 does have a week 53. No check-in falls in it, which is not an error: an empty week still
  // gives documents.
  EXPECT_TRUE(compute_statistics(two_teams(), "2020-W53").ok());
  // The week is valid here, so the refusal comes from the third argument being 0.
  EXPECT_FALSE(compute_statistics(two_teams(), kWeek, 0).ok());
}

}  // namespace
}  // namespace quorvel::functions::stats

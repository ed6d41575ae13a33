// The report's figures from published weekly documents: what is below the floor stays out, the
// alerts are those the manager area shows, and the counts match the lists.
#include "domains/analysis/report_builder.h"

#include <gtest/gtest.h>

namespace quorvel::functions::analysis {
namespace {

using nlohmann::json;

// A published weekly document. isAnonymized false is what marks its figures as usable, and the
// insights default to an empty array, so a week built without them raises no alert.
json week(double mood, int rate, json insights = json::array()) {
  return {{"isAnonymized", false},
          {"mood", {{"global", mood}}},
          {"checkin", {{"rate", rate}}},
          {"insights", std::move(insights)}};
}

// The type and severity decide what becomes of an insight in a report. The description is derived
// from the title so that each one has a text without the tests spelling it out.
json insight(const char* type, const char* severity, const char* title, int weeks = 1) {
  return {{"type", type},
          {"severity", severity},
          {"title", title},
          {"description", std::string(title) + " (détail)"},
          {"weeksAffected", weeks}};
}

// An organisation with Ventes > Nord, and Tech; weeks 2025-W04..W07 are the window.
ReportInputs organisation() {
  // The window ends with last_week, and report_weeks derives the document keys from the same week.
  // A test that changes last_week must also replace the weekly documents, or the keys no longer
  // match.
  ReportInputs in{.last_week = "2025-W07", .org_name = "Acme"};
  // Nord is the only service with a parent, which makes it the more specific place for an alert it
  // shares with Ventes. Petite is listed here like the others, so only its documents can keep it
  // out of a report.
  in.services = {{.id = "sales", .name = "Ventes"},
                 {.id = "north", .name = "Nord", .parent_id = "sales"},
                 {.id = "tech", .name = "Tech"},
                 {.id = "tiny", .name = "Petite"}};
  // The list holds the weeks before the window as well as the window itself, oldest first, so each
  // service gets figures for the comparison too.
  for (const auto& w : report_weeks("2025-W07")) {
    in.weekly["weekly_global_" + w] = week(3.8, 80);
    in.weekly["weekly_sales_" + w] = week(3.5, 75);
    in.weekly["weekly_north_" + w] = week(3.0, 70);
    in.weekly["weekly_tech_" + w] = week(4.2, 90);
    // Below the floor: the document carries the flag only.
    in.weekly["weekly_tiny_" + w] = {{"isAnonymized", true}, {"anonymityThreshold", 5}};
  }
  in.active_members = 18;
  in.total_members = 20;
  return in;
}

// Keeps the order of the list, so comparing the result with a vector checks the sorting as well as
// the content. Each item must have the field as a string: get throws on another type.
std::vector<std::string> names(const json& list, const char* field) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item[field].get<std::string>());
  return out;
}

TEST(ReportBuilder, PeriodTitleAndCountsFollowTheWindow) {
  struct Case {
    const char* last_week;
    const char* start;
    const char* end;
    const char* title;
  };
  // The period runs from the Monday three weeks before the last week to that week's Sunday.
  // 2025-W07 starts on 10/02, so the start is 20/01 and the end 16/02. The other two cases cross a
  // year, where the title names both years: 2024 has 52 ISO weeks (51, 52, 1, 2) but 2020 has 53
  // (51, 52, 53, 1).
  for (const auto& c : std::vector<Case>{
           {"2025-W07", "20/01/2025", "16/02/2025", "Rapport CODIR — Semaines 4 à 7, 2025"},
           {"2025-W02", "16/12/2024", "12/01/2025", "Rapport CODIR — Semaines 51, 2024 à 2, 2025"},
           {"2021-W01", "14/12/2020", "10/01/2021", "Rapport CODIR — Semaines 51, 2020 à 1, 2021"},
       }) {
    auto in = organisation();
    in.last_week = c.last_week;
    // The fixture's documents belong to the window ending in 2025-W07. Only the organisation's own
    // weeks are put back, which is enough for a report.
    in.weekly.clear();
    for (const auto& w : report_weeks(c.last_week)) in.weekly["weekly_global_" + w] = week(4, 80);
    const auto report = build_report(in);
    ASSERT_TRUE(report.ok()) << report.status().message();
    EXPECT_EQ((*report)["periodStart"], c.start) << c.last_week;
    EXPECT_EQ((*report)["periodEnd"], c.end) << c.last_week;
    EXPECT_EQ((*report)["title"], c.title) << c.last_week;
    EXPECT_EQ((*report)["weeklyData"].size(), 4U);
  }
}

TEST(ReportBuilder, BelowTheFloorNothingEntersTheReport) {
  auto in = organisation();
  const auto last = std::string("2025-W07");
  // Unlike the fixture's document, this one carries a critical insight next to the flag. The flag
  // alone must keep it out, whatever else the document holds.
  in.weekly["weekly_tiny_" + last] = {{"isAnonymized", true},
                                      {"insights", {insight("burnout_risk", "critical", "X")}}};
  // A week of the organisation without published figures is left out, not shown as 0.
  in.weekly["weekly_global_2025-W05"] = {{"isAnonymized", true}};
  const auto report = build_report(in);
  ASSERT_TRUE(report.ok());
  // Petite is among the input services but not here.
  EXPECT_EQ(names((*report)["services"], "serviceId"),
            (std::vector<std::string>{"sales", "north", "tech"}));
  // The only insight in these inputs is the one in Petite's withheld document, so a single alert
  // would mean that it leaked.
  EXPECT_TRUE((*report)["alerts"].empty());
  EXPECT_EQ(names((*report)["weeklyData"], "weekId"),
            (std::vector<std::string>{"2025-W04", "2025-W06", "2025-W07"}));
  for (const auto& w : (*report)["weeklyData"]) EXPECT_GT(w["moodGlobal"].get<double>(), 1.0);

  // With fewer than two published weeks of the organisation there is no report.
  for (const char* w : {"2025-W04", "2025-W06"}) in.weekly.erase(std::string("weekly_global_") + w);
  // W05 is withheld and W04 and W06 are gone, which leaves only W07. The documents of the weeks
  // before the window are still there, so this also shows that they do not count towards the
  // minimum.
  const auto refused = build_report(in);
  EXPECT_EQ(refused.status().code(), Code::kFailedPrecondition);
}

TEST(ReportBuilder, AlertsKeepTheMostSpecificServiceAndMatchTheirCounts) {
  auto in = organisation();
  const std::string last = "2025-W07";
  // The organisation, Ventes and Nord all get the same mood_decline, which sets up the choice of
  // the most specific one. The success insight is meant for the highlights, not the alerts.
  in.weekly["weekly_global_" + last]["insights"] = {
      insight("mood_decline", "warning", "Management en baisse"),
      insight("checkin_streak", "success", "Participation régulière")};
  in.weekly["weekly_sales_" + last]["insights"] = {
      insight("mood_decline", "warning", "Management en baisse"),
      insight("checkin_decline", "critical", "Participation en chute", 3)};
  in.weekly["weekly_north_" + last]["insights"] = {
      insight("mood_decline", "warning", "Management en baisse", 2),
      // A critical one below a warning one of the same type: both are kept.
      insight("checkin_decline", "warning", "Participation en baisse")};
  // Two warnings about the same workload, under different types, plus a success with the same
  // title as the organisation's.
  in.weekly["weekly_tech_" + last]["insights"] = {
      insight("mood_category_low", "warning", "Charge de travail sous tension", 4),
      insight("mood_decline", "warning", "Charge de travail en baisse"),
      insight("checkin_streak", "success", "Participation régulière")};
  // Seven critical or warning insights go in: one from the organisation, two each from Ventes,
  // Nord and Tech. Three mood_decline ones are dropped (the organisation's, Ventes' and Tech's),
  // which leaves four alerts.
  const auto report = build_report(in);
  ASSERT_TRUE(report.ok());
  const auto& alerts = (*report)["alerts"];
  // Critical first; the organisation's and Ventes' mood_decline give way to Nord's; Tech's
  // mood_decline gives way to its mood_category_low.
  EXPECT_EQ(names(alerts, "serviceName"),
            (std::vector<std::string>{"Ventes", "Nord", "Nord", "Tech"}));
  EXPECT_EQ(names(alerts, "severity"),
            (std::vector<std::string>{"critical", "warning", "warning", "warning"}));
  EXPECT_EQ(alerts[0]["weeksAffected"], 3);
  // Two success insights with the same title went in, and one highlight comes out.
  EXPECT_EQ(names((*report)["highlights"], "title"),
            (std::vector<std::string>{"Participation régulière"}));
  const auto& summary = (*report)["summary"];
  // The counts are compared with the lists themselves rather than with fixed numbers, so they must
  // be taken after duplicates are dropped.
  EXPECT_EQ(summary["alertsCount"], alerts.size());
  EXPECT_EQ(summary["highlightsCount"], (*report)["highlights"].size());
  EXPECT_EQ(summary["servicesCount"], (*report)["services"].size());
  // Indexed by id so that the checks below do not depend on the order of the services. An absent
  // service would give a null value and fail the comparison.
  std::map<std::string, json> services;
  for (const auto& s : (*report)["services"]) services[s["serviceId"]] = s;
  // Ventes had two insights, but its mood_decline gave way to Nord's, so only the critical one
  // counts. Nord keeps both of its own.
  EXPECT_EQ(services["sales"]["alertsCount"], 1);
  EXPECT_EQ(services["north"]["alertsCount"], 2);
  EXPECT_EQ(services["sales"]["childrenIds"], json::array({"north"}));
  // A service without children has an empty array, not null or a missing field.
  EXPECT_EQ(services["tech"]["childrenIds"], json::array());
}

TEST(ReportBuilder, FiguresAreWholeNumbersComparedWithTheWindowBefore) {
  auto in = organisation();
  const auto weeks = report_weeks("2025-W07");
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    // The four weeks before: mood 3, 60 %; the window: mood 4, 80 %, steady.
    in.weekly["weekly_global_" + weeks[i]] = i < 4 ? week(3, 60) : week(4, 80);
  }
  const auto report = build_report(in);
  ASSERT_TRUE(report.ok());
  const auto& summary = (*report)["summary"];
  // Steady moods: stability 100. Health = 0.5 · 75 + 0.2 · 100 + 0.3 · 80 = 81.5 → 82; before:
  // 0.5 · 50 + 20 + 0.3 · 60 = 63.
  EXPECT_EQ(summary["healthScore"], 82);
  // 82 − 63 = 19.
  EXPECT_EQ(summary["healthScoreDelta"], 19);
  EXPECT_EQ(summary["participation"], 80);
  // The difference is in points, 80 − 60 = 20, not a relative change, which would be 33 %.
  EXPECT_EQ(summary["participationDelta"], 20);
  EXPECT_EQ(summary["activeMembers"], 18);
  EXPECT_EQ(summary["totalMembers"], 20);
  // The comparison with 82 above would also pass for 82.0, since nlohmann compares numbers by
  // value. This one checks the stored type.
  EXPECT_TRUE(summary["healthScore"].is_number_integer());
}

}  // namespace
}  // namespace quorvel::functions::analysis

/*
 * Computes the committee report for the window of weeks ending with `last_week`, purely from the
 * documents in ReportInputs. Weekly figures are read through `published`, which withholds
 * anonymised or incomplete weeks, and health and mean_rate build the window figures on top of it.
 * build_report runs them for the organisation and for each service, and again on the window before
 * to get the changes. Signals of the last week are collected as pointers into the inputs, then
 * filtered through ServiceTree into alerts and highlights. The inputs therefore have to stay alive
 * and unchanged until the report is built.
 */
#include "domains/analysis/report_builder.h"

#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_formulas.h"
#include "rules/iso_week.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;
constexpr std::string_view kGlobal = "global";

// Week ids reaching the builder are checked first (build_report); others come back unchanged.
std::string week_before(std::string_view week, int back) {
  const auto parsed = rules::parse_week_key(week);
  if (!parsed) return std::string(week);
  // Counting back in days from the Monday handles the turn of the year: three weeks before week 2
  // of 2026 is week 51 of 2025.
  return rules::iso_week_of_day(rules::monday_of(*parsed) - std::int64_t{7} * back).key();
}

rules::IsoWeek parsed_week(std::string_view week) {
  // An unreadable key gives a default IsoWeek. build_report checks last_week first and derives its
  // other weeks from it, so it doesn't depend on this fallback.
  return rules::parse_week_key(week).value_or(rules::IsoWeek{});
}

std::optional<double> number_at(const json& data, const char* pointer) {
  const json::json_pointer path(pointer);
  // at() throws on a path that doesn't resolve, so it is asked for only after contains().
  if (!data.contains(path)) return std::nullopt;
  const auto& value = data.at(path);
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// A week of a scope whose figures were published.
struct Published {
  double mood = 0;
  // Rounded to a whole number, and the averages in mean_rate are taken over these rounded values.
  std::int64_t rate = 0;
  // Points into ReportInputs::weekly and owns nothing.
  const json* data = nullptr;
};

std::optional<Published> published(const ReportInputs& in, std::string_view scope,
                                   const std::string& week) {
  const auto it = in.weekly.find(stats::weekly_id(scope, week));
  if (it == in.weekly.end() || !it->second.is_object()) return std::nullopt;
  const json& data = it->second;
  const auto anonymised = data.find("isAnonymized");
  // Only a missing flag or a boolean `false` counts as published. A flag of another type withholds
  // the week, so a malformed document doesn't reveal figures.
  if (anonymised != data.end() && (!anonymised->is_boolean() || anonymised->get<bool>())) {
    return std::nullopt;
  }
  const auto mood = number_at(data, "/mood/global");
  const auto rate = number_at(data, "/checkin/rate");
  // Both figures are needed: a week with a mood but no rate is treated as unpublished everywhere
  // in the report.
  if (!mood || !rate) return std::nullopt;
  return Published{.mood = *mood, .rate = std::llround(*rate), .data = &data};
}

// The four-week health score of a scope for the window ending with `end_week`.
std::optional<double> health(const ReportInputs& in, std::string_view scope,
                             const std::string& end_week) {
  std::vector<stats::WindowWeek> weeks;
  // Offset 0 is the oldest week and the highest offset is `end_week`. An unpublished week is
  // skipped but the others keep their offsets, so window_kpis still sees where the gap lies.
  for (int offset = 0; offset < kReportWeeks; ++offset) {
    if (const auto week = published(in, scope, week_before(end_week, kReportWeeks - 1 - offset))) {
      weeks.push_back({.offset = offset, .mood = week->mood, .rate = week->rate});
    }
  }
  const auto kpis = stats::window_kpis(weeks, {}, {});
  if (!kpis) return std::nullopt;
  return kpis->health_score;
}

std::optional<double> mean_rate(const ReportInputs& in, std::string_view scope,
                                const std::string& end_week) {
  double sum = 0;
  int count = 0;
  for (int back = 0; back < kReportWeeks; ++back) {
    if (const auto week = published(in, scope, week_before(end_week, back))) {
      sum += static_cast<double>(week->rate);
      ++count;
    }
  }
  // The divisor is the number of published weeks: rates of 80 and 70 with two weeks missing give
  // 75, not 37.5. With no week at all there is no mean, which also avoids a division by zero.
  if (count == 0) return std::nullopt;
  return sum / count;
}

std::int64_t whole(double value) { return std::llround(value); }

// The change of a rounded figure against the window before; 0 when that one has no figure.
std::int64_t change(std::optional<double> now, std::optional<double> before) {
  if (!now || !before) return 0;
  // Rounding comes before the subtraction so that the change agrees with the two figures as shown:
  // 71.6 after 70.4 gives 72 - 70 = 2, although the raw difference is 1.2.
  return whole(*now) - whole(*before);
}

std::string week_number(std::string_view week) { return std::to_string(parsed_week(week).week); }

std::string report_title(const std::string& first, const std::string& last) {
  const auto a = parsed_week(first);
  const auto b = parsed_week(last);
  // These are ISO years, so a window across the turn of the year names both, as in "Semaines 51,
  // 2025 à 2, 2026".
  if (a.year == b.year) {
    return "Rapport CODIR — Semaines " + std::to_string(a.week) + " à " + std::to_string(b.week) +
           ", " + std::to_string(b.year);
  }
  return "Rapport CODIR — Semaines " + std::to_string(a.week) + ", " + std::to_string(a.year) +
         " à " + std::to_string(b.week) + ", " + std::to_string(b.year);
}

// A signal of the last week, with the scope that raised it.
struct Carried {
  std::string scope;
  // Points into the weekly documents of ReportInputs, so copying a Carried is cheap but doesn't
  // keep the signal alive.
  const json* insight;
  [[nodiscard]] std::string text(const char* field) const {
    const auto it = insight->find(field);
    return it != insight->end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  // Severity is part of the key: a warning in a service and a critical signal of the same type
  // above it count as two different signals.
  [[nodiscard]] std::string key() const { return text("type") + ":" + text("severity"); }
};

// Looks up parents and names by service id. It is built from the services in the inputs, so a
// parent outside that list counts as gone.
class ServiceTree {
 public:
  explicit ServiceTree(const std::vector<stats::StatsService>& services) {
    for (const auto& service : services) {
      parent_[service.id] = service.parent_id;
      name_[service.id] = service.name;
    }
  }
  // The scopes above `scope`, nearest first, ending with the organisation.
  [[nodiscard]] std::vector<std::string> ancestors(const std::string& scope) const {
    std::vector<std::string> chain;
    if (scope == kGlobal) return chain;
    std::set<std::string> seen{scope};
    auto it = parent_.find(scope);
    // `seen` ends the walk if parents form a loop: with A under B and B under A, starting from A
    // yields B and then stops.
    while (it != parent_.end() && !it->second.empty() && seen.insert(it->second).second) {
      // The walk doesn't look past a missing parent: the services under it are attached straight
      // to the organisation added below.
      if (!parent_.contains(it->second)) break;  // a parent that is closed or gone
      chain.push_back(it->second);
      it = parent_.find(it->second);
    }
    chain.emplace_back(kGlobal);
    return chain;
  }
  [[nodiscard]] std::string name(const std::string& scope, const std::string& org_name) const {
    if (scope == kGlobal) return org_name.empty() ? "Organisation" : org_name;
    const auto it = name_.find(scope);
    return it == name_.end() ? "Service" : it->second;
  }

 private:
  std::map<std::string, std::string> parent_;
  std::map<std::string, std::string> name_;
};

// The alerts of the last week, the most specific scope keeping a signal that several carry (as
// the manager area shows them), critical ones first.
std::vector<Carried> last_week_alerts(const std::vector<Carried>& signals,
                                      const ServiceTree& tree) {
  std::set<std::pair<std::string, std::string>> below;  // (scope, key) carried lower down
  for (const auto& signal : signals) {
    // If a team and the department above it carry the same key, the team's signal marks the
    // department and the organisation. Their copies are then dropped in the last loop and the
    // team's stays.
    for (const auto& ancestor : tree.ancestors(signal.scope))
      below.insert({ancestor, signal.key()});
  }
  // Filled from the whole signal list before filtering, so a low dimension counts whatever its
  // severity, and even if it is itself dropped as carried lower down.
  std::set<std::string> low_dimension;  // scopes with a mood_category_low
  for (const auto& signal : signals) {
    if (signal.text("type") == "mood_category_low") low_dimension.insert(signal.scope);
  }
  std::vector<Carried> kept;
  for (const auto& signal : signals) {
    const auto severity = signal.text("severity");
    if (severity != "critical" && severity != "warning") continue;
    if (below.contains({signal.scope, signal.key()})) continue;
    // Within one scope, a low dimension takes the place of the general mood decline, so only the
    // more precise of the two is shown.
    if (signal.text("type") == "mood_decline" && low_dimension.contains(signal.scope)) continue;
    kept.push_back(signal);
  }
  // The sort has to be stable: within each severity the alerts keep the order of `signals`, with
  // the organisation first and then the services in their own order.
  std::stable_sort(kept.begin(), kept.end(), [](const Carried& a, const Carried& b) {
    return (a.text("severity") == "critical") > (b.text("severity") == "critical");
  });
  return kept;
}

}  // namespace

std::vector<std::string> report_weeks(std::string_view last_week) {
  std::vector<std::string> weeks;
  // Covers two windows, oldest week first: the reported one and the one before it, needed for the
  // changes. With four-week windows `back` runs from 7 to 0. The weekly health scores look back at
  // most six weeks, so they fit as well.
  for (int back = 2 * kReportWeeks - 1; back >= 0; --back) {
    weeks.push_back(week_before(last_week, back));
  }
  return weeks;
}

// The id depends on the last week alone, so two reports for the same week share it.
std::string report_id(std::string_view last_week) { return "codir-" + std::string(last_week); }

// `days` counts from 1 January 1970, so 0 gives "01/01/1970".
std::string french_date(std::int64_t days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  char buffer[16];
  (void)std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                      static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return buffer;
}

Result<json> build_report(const ReportInputs& in) {
  const auto last_parsed = rules::parse_week_key(in.last_week);
  if (!last_parsed) return invalid_argument("Semaine invalide : " + in.last_week);
  const std::string& last = in.last_week;
  const std::string first = week_before(last, kReportWeeks - 1);
  // The window before ends right where this one starts, without overlap: for week 10 and four-week
  // windows, `first` is week 7 and this is week 6.
  const std::string previous_last = week_before(last, kReportWeeks);

  const auto org_health = health(in, kGlobal, last);
  // No report is made without an organisation score. This return has to stay ahead of the
  // `*org_health` in the summary.
  if (!org_health) {
    return Status{Code::kFailedPrecondition,
                  "Pas assez de données publiées sur les quatre dernières semaines pour établir "
                  "un rapport (au moins deux semaines au-dessus du seuil d'anonymat)."};
  }
  const auto org_rate = mean_rate(in, kGlobal, last);

  json weekly_data = json::array();
  for (int back = kReportWeeks - 1; back >= 0; --back) {
    const auto week = week_before(last, back);
    const auto figures = published(in, kGlobal, week);
    if (!figures) continue;  // a week without published figures would read as a mood of 0
    // The health score covers the whole window ending with this week, while participation and mood
    // are the figures of this week alone.
    weekly_data.push_back({{"weekLabel", "S" + week_number(week)},
                           {"weekId", week},
                           {"healthScore", whole(health(in, kGlobal, week).value_or(0))},
                           {"participation", figures->rate},
                           {"moodGlobal", stats::rounded(figures->mood, 2)}});
  }

  // The last week's signals of every published scope, the organisation first.
  const ServiceTree tree(in.services);
  std::vector<std::string> scopes{std::string(kGlobal)};
  for (const auto& service : in.services) scopes.push_back(service.id);
  std::vector<Carried> signals;
  for (const auto& scope : scopes) {
    const auto figures = published(in, scope, last);
    if (!figures) continue;
    const auto insights = figures->data->find("insights");
    if (insights == figures->data->end() || !insights->is_array()) continue;
    for (const auto& insight : *insights) {
      // `insight` is a reference into the inputs, so its address outlives `figures` and this loop.
      // Iterating by value would leave the pointer dangling.
      if (insight.is_object()) signals.push_back({scope, &insight});
    }
  }
  const auto alerts_kept = last_week_alerts(signals, tree);
  json alerts = json::array();
  std::map<std::string, std::int64_t> alerts_of;
  for (const auto& alert : alerts_kept) {
    const auto weeks = alert.insight->find("weeksAffected");
    alerts.push_back(
        {{"severity", alert.text("severity")},
         {"type", alert.text("type")},
         {"title", alert.text("title")},
         {"description", alert.text("description")},
         {"serviceName", tree.name(alert.scope, in.org_name)},
         {"weeksAffected",
          weeks != alert.insight->end() && weeks->is_number() ? weeks->get<std::int64_t>() : 1}});
    // Counts the alerts kept for this very scope. One that a child service carries adds to the
    // child's count, not to the parent's.
    ++alerts_of[alert.scope];
  }
  json highlights = json::array();
  std::set<std::string> titles;
  for (const auto& signal : signals) {
    if (signal.text("severity") != "success") continue;
    // Highlights are merged by title alone, and the first one wins. As the organisation comes
    // first in `signals`, its wording is kept, whereas alerts keep the most specific scope.
    if (!titles.insert(signal.text("title")).second) continue;
    highlights.push_back(
        {{"title", signal.text("title")}, {"description", signal.text("description")}});
  }

  // Services with a four-week figure; each hangs under its nearest listed ancestor.
  std::vector<const stats::StatsService*> listed;
  std::map<std::string, std::optional<double>> service_health;
  for (const auto& service : in.services) {
    auto score = health(in, service.id, last);
    // A service without a score for the window is left out of the report's service list, but its
    // signals and alerts above are kept.
    if (!score) continue;
    service_health[service.id] = score;
    listed.push_back(&service);
  }
  std::map<std::string, std::vector<std::string>> children;
  for (const auto* service : listed) {
    for (const auto& ancestor : tree.ancestors(service->id)) {
      // With a team under a department under a division, and no score for the department, the team
      // hangs under the division. The organisation has no entry in service_health, so a service
      // with no listed service above it appears in no childrenIds.
      if (service_health.contains(ancestor)) {
        children[ancestor].push_back(service->id);
        // Stopping at the first match gives each service one parent at most, so it isn't listed
        // twice in the tree.
        break;
      }
    }
  }
  json services = json::array();
  for (const auto* service : listed) {
    const double score = service_health.at(service->id).value_or(0);
    // Indexing alerts_of and children creates missing entries, which gives 0 alerts and an empty
    // childrenIds for a service that has none.
    services.push_back({{"serviceId", service->id},
                        {"serviceName", service->name},
                        {"healthScore", whole(score)},
                        {"healthScoreDelta", change(score, health(in, service->id, previous_last))},
                        {"participation", whole(mean_rate(in, service->id, last).value_or(0))},
                        {"alertsCount", alerts_of[service->id]},
                        {"childrenIds", children[service->id]}});
  }

  const auto first_monday = rules::monday_of(parsed_week(first));
  // Six days after the Monday of the last week is its Sunday, so the period covers whole weeks.
  const auto last_sunday = rules::monday_of(parsed_week(last)) + 6;
  const auto count = [](const json& list) { return static_cast<std::int64_t>(list.size()); };
  // A braced list is evaluated from left to right, so the summary takes its counts before the
  // std::move calls below empty the lists. With the summary placed after them, the counts would be
  // 0.
  return json{{"title", report_title(first, last)},
              {"periodStart", french_date(first_monday)},
              {"periodEnd", french_date(last_sunday)},
              {"periodWeeks", {{"startWeek", first}, {"endWeek", last}}},
              {"summary",
               {{"healthScore", whole(*org_health)},
                {"healthScoreDelta", change(org_health, health(in, kGlobal, previous_last))},
                {"participation", whole(org_rate.value_or(0))},
                {"participationDelta", change(org_rate, mean_rate(in, kGlobal, previous_last))},
                {"activeMembers", in.active_members},
                {"totalMembers", in.total_members},
                {"alertsCount", count(alerts)},
                {"highlightsCount", count(highlights)},
                {"servicesCount", count(services)}}},
              {"weeklyData", std::move(weekly_data)},
              {"services", std::move(services)},
              {"alerts", std::move(alerts)},
              {"highlights", std::move(highlights)}};
}

}  // namespace quorvel::functions::analysis

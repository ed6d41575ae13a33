/*
 * Turns the figures of one published week into signals with a type, a severity and a French text.
 * detect_insights passes the same facts to four groups of checks, each of which only appends to
 * the list, and make gives every signal its rounded numbers and its tracking id. The caller then
 * sets how many weeks a signal has lasted and passes it to recurring_issue, which may derive a
 * second one from it. suggested_actions is a separate lookup by type.
 */
#include "domains/stats/insights.h"

#include <cmath>
#include <map>

namespace quorvel::functions::stats {

namespace {

// Both average limits are strict: 2.4 is a warning, 2.0 is still a warning, 1.9 is critical, and
// 2.5 raises nothing.
constexpr double kLowDimension = 2.5;
constexpr double kCriticalDimension = 2.0;
// The drop limits, unlike the averages, include the limit itself: a dimension going from 3.5 to
// 3.0 already counts as a decline.
constexpr double kDimensionDrop = -0.5;
// Percentage points, not a relative change: 70 to 55 is a warning, 80 to 50 is critical.
constexpr std::int64_t kRateDrop = -15;
constexpr std::int64_t kRateCollapse = -30;
constexpr int kRecurringWeeks = 4;

// Rounds first, then cuts the six decimals std::to_string writes down to one and puts in the
// French comma: 3.14 becomes 3.1, then "3.100000", then "3,1".
std::string one_decimal(double value) {
  const double r = std::round(value * 10.0) / 10.0;
  std::string text = std::to_string(r);
  text = text.substr(0, text.find('.') + 2);
  for (auto& c : text) c = c == '.' ? ',' : c;
  return text;
}

Insight make(std::string type, std::string severity, std::string title, std::string description,
             double value, double delta, std::string period = "week",
             const std::string& dimension = "") {
  Insight insight{.type = std::move(type),
                  .severity = std::move(severity),
                  .title = std::move(title),
                  .description = std::move(description),
                  .value = rounded(value, 2),
                  .delta = rounded(delta, 2),
                  .period = std::move(period)};
  // This id is what links a signal to the same one in earlier weeks. Without the dimension in it,
  // two low categories would share one count of weeks.
  insight.signal = insight.type + (dimension.empty() ? "" : ":" + dimension);
  return insight;
}

void dimension_signals(const InsightFacts& f, std::vector<Insight>& out) {
  for (std::size_t k = 0; k < kCategoryKeys.size(); ++k) {
    const std::string label = kCategoryLabels.at(k);
    const double average = f.categories.at(k);
    // With no published week before, the trend is 0 and only the low average can raise a signal. A
    // dimension that is both low and falling raises two.
    const double trend = f.previous_categories ? average - f.previous_categories->at(k) : 0.0;
    if (average < kLowDimension) {
      out.push_back(make("mood_category_low", average < kCriticalDimension ? "critical" : "warning",
                         label + " sous tension",
                         label + " à " + one_decimal(average) + "/5 cette semaine.", average, trend,
                         "week", kCategoryKeys.at(k)));
    }
    if (f.previous_categories && trend <= kDimensionDrop) {
      out.push_back(make("mood_decline", "warning", label + " en baisse",
                         label + " perd " + one_decimal(-trend) + " point en une semaine.", average,
                         trend, "week", kCategoryKeys.at(k)));
    }
  }
}

void participation_signals(const InsightFacts& f, std::vector<Insight>& out) {
  if (f.previous_rate) {
    const std::int64_t drop = f.rate - *f.previous_rate;
    if (drop <= kRateDrop) {
      out.push_back(make("checkin_decline", drop <= kRateCollapse ? "critical" : "warning",
                         "Participation en baisse",
                         "La participation passe de " + std::to_string(*f.previous_rate) + " % à " +
                             std::to_string(f.rate) + " %.",
                         static_cast<double>(f.rate), static_cast<double>(drop)));
    }
  }
  // Independent of the decline above: rates of 100, 100 and 85 raise both, a drop of 15 points and
  // a third week at 80 or more.
  if (f.weeks_at_80 >= 3) {
    out.push_back(make(
        "checkin_streak", "success", "Participation régulière",
        "Au moins 80 % de participation depuis " + std::to_string(f.weeks_at_80) + " semaines.",
        static_cast<double>(f.rate), 0));
  }
}

void window_signals(const InsightFacts& f, std::vector<Insight>& out) {
  // Without KPIs the whole group is skipped, including the disparity signal, which covers only the
  // week.
  if (!f.kpis) return;
  const auto& k = *f.kpis;
  // Strict on both sides, so a trend of exactly -10 or 10 raises neither signal. The text states a
  // fall as a positive number of points, hence the changed sign.
  if (k.trend < -10) {
    out.push_back(make("trend_negative_4w", "warning", "Tendance négative sur 4 semaines",
                       "Le mood recule de " + one_decimal(-k.trend) + " points sur 4 semaines.",
                       f.mood, k.trend, "4weeks"));
  } else if (k.trend > 10) {
    out.push_back(make("trend_positive_4w", "success", "Tendance positive sur 4 semaines",
                       "Le mood progresse de " + one_decimal(k.trend) + " points sur 4 semaines.",
                       f.mood, k.trend, "4weeks"));
  }
  if (k.stability < 40) {
    out.push_back(make("stability_concern", "warning", "Mood instable",
                       "La stabilité du mood est de " + std::to_string(std::lround(k.stability)) +
                           "/100 sur 4 semaines.",
                       f.mood, 0, "4weeks"));
  }
  // An empty cohesion must not be read as 0, which would report a disparity for a scope that has
  // no value.
  if (k.cohesion && *k.cohesion < 50) {
    out.push_back(make(
        "team_disparity", "warning", "Écarts entre équipes",
        "La cohésion entre équipes est de " + std::to_string(std::lround(*k.cohesion)) + "/100.",
        f.mood, 0));
  }
  // A stability from 40 up to but not including 80 raises neither this signal nor the instability
  // one.
  if (f.mood >= 4.0 && k.stability >= 80) {
    out.push_back(make("mood_stable_high", "success", "Mood élevé et stable",
                       "Le mood reste à " + one_decimal(f.mood) + "/5 et stable.", f.mood, 0,
                       "4weeks"));
  }
}

void absence_signals(const InsightFacts& f, std::vector<Insight>& out) {
  const std::int64_t absences = f.on_leave + f.sick;
  // Absence figures are shown only from the floor on, so no signal names them below it.
  if (absences < f.threshold) return;
  // The list is newest first, so front() is the week before. When that week was not published the
  // list is empty and nothing counts as rising.
  const bool sick_rising = !f.previous_sick.empty() && f.sick > f.previous_sick.front();
  if (f.categories.at(0) < kCriticalDimension && sick_rising) {
    out.push_back(
        make("burnout_risk", "critical", "Risque d'épuisement",
             "Charge de travail à " + one_decimal(f.categories.at(0)) + "/5 et arrêts en hausse.",
             f.categories.at(0), 0, "week", "charge"));
  }
  // Whole-number form of a 30 % share, without rounding: 12 of 40 compares 1200 with 1200 and
  // raises it, 11 of 40 compares 1100 and does not. The check on members also keeps the division
  // below from dividing by zero.
  if (f.members > 0 && absences * 100 >= f.members * 30) {
    out.push_back(make("high_absence_rate", "warning", "Absences élevées",
                       std::to_string(absences * 100 / f.members) + " % des membres absents.",
                       static_cast<double>(absences), 0));
  }
  // Needs two strict rises in a row: 4, 6, 9 raises it with a delta of 3, while 6, 6, 9 does not.
  if (f.previous_sick.size() >= 2 && f.sick > f.previous_sick[0] &&
      f.previous_sick[0] > f.previous_sick[1]) {
    out.push_back(make("sick_leave_trend", "warning", "Arrêts maladie en hausse",
                       "Les arrêts augmentent depuis deux semaines.", static_cast<double>(f.sick),
                       static_cast<double>(f.sick - f.previous_sick[0])));
  }
}

}  // namespace

// The order of the calls is the order in which the signals appear in the weekly document.
std::vector<Insight> detect_insights(const InsightFacts& facts) {
  std::vector<Insight> out;
  dimension_signals(facts, out);
  participation_signals(facts, out);
  window_signals(facts, out);
  absence_signals(facts, out);
  return out;
}

std::optional<Insight> recurring_issue(const Insight& signal) {
  const bool negative = signal.severity == "critical" || signal.severity == "warning";
  // Raised in the fourth week in a row and again in each further week the signal lasts. The type
  // check keeps a recurring issue from producing another one about itself.
  if (!negative || signal.weeks_affected < kRecurringWeeks || signal.type == "recurring_issue") {
    return std::nullopt;
  }
  auto insight = make(
      "recurring_issue", "warning", "Problème récurrent : " + signal.title,
      "Signal présent depuis " + std::to_string(signal.weeks_affected) + " semaines consécutives.",
      signal.value, signal.delta, "historical");
  // Prefixing the source's id keeps recurring issues apart, as in
  // recurring_issue:burnout_risk:charge. make leaves the week count at 1, so the source's count is
  // copied as well.
  insight.signal = "recurring_issue:" + signal.signal;
  insight.weeks_affected = signal.weeks_affected;
  return insight;
}

std::vector<std::string> suggested_actions(const std::string& type) {
  // Built once, on the first call. The keys must match the types given to make: a new type without
  // an entry here gets the generic actions.
  static const std::map<std::string, std::vector<std::string>> kActions = {
      {"checkin_decline",
       {"Rappeler l'importance du check-in en réunion d'équipe",
        "Vérifier si des obstacles techniques empêchent les check-ins",
        "Envoyer un message d'encouragement à l'équipe"}},
      {"checkin_streak",
       {"Féliciter l'équipe pour sa régularité",
        "Partager les bonnes pratiques avec les autres équipes"}},
      {"mood_category_low",
       {"Organiser un 1:1 avec les membres concernés",
        "Identifier les causes profondes en entretien",
        "Proposer des actions correctives ciblées"}},
      {"mood_decline",
       {"Organiser un point d'équipe pour comprendre la situation", "Vérifier la charge de travail",
        "Proposer un moment de cohésion"}},
      {"mood_stable_high", {"Maintenir les conditions actuelles", "Féliciter l'équipe"}},
      {"trend_negative_4w",
       {"Analyser les causes structurelles", "Planifier une réunion de diagnostic",
        "Envisager des changements organisationnels"}},
      {"trend_positive_4w",
       {"Identifier les actions qui ont porté leurs fruits", "Documenter les bonnes pratiques",
        "Féliciter et encourager"}},
      {"team_disparity",
       {"Comparer les pratiques entre équipes", "Organiser des échanges inter-équipes",
        "Identifier les besoins spécifiques de chaque équipe"}},
      {"recurring_issue",
       {"Traiter le problème à la racine", "Mettre en place un plan d'action dédié",
        "Solliciter de l'aide si nécessaire"}},
      {"burnout_risk",
       {"Réduire la charge de travail immédiatement", "Organiser des entretiens individuels",
        "Proposer un accompagnement RH"}},
      {"stability_concern",
       {"Identifier les facteurs de stress", "Améliorer la prévisibilité des tâches",
        "Renforcer la communication"}},
      {"high_absence_rate",
       {"Vérifier les conditions de travail", "Organiser un point avec les équipes concernées",
        "Analyser les tendances d'absentéisme"}},
      {"sick_leave_trend",
       {"Investiguer les causes potentielles", "Proposer un accompagnement RH",
        "Revoir la charge de travail"}},
  };
  const auto it = kActions.find(type);
  if (it != kActions.end()) return it->second;
  return {"Analyser la situation", "Prendre contact avec l'équipe"};
}

}  // namespace quorvel::functions::stats

/*
 * Writes an analysis from fixed rules and the payload's figures, in French sentences.
 * fallback_analysis derives one confidence level from the participation and hands it to the
 * helpers for signals and recommendations, while dimensions are judged on their own average and
 * trend. Nothing is kept between calls, so the same payload gives the same text. The payload must
 * contain "signaux" and "mood.dimensions", which are read with operator[] on a const object;
 * figures read through number() may be missing. Signals and recommendations are never empty, as
 * each list has a default entry.
 */
#include "domains/analysis/ai_fallback.h"

#include "domains/stats/stats_inputs.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;

// Smallest weekly move, in points out of 5, that is worded as a rise or a fall.
constexpr double kDimensionMove = 0.2;
// An average strictly below this gets the vigilance sentence in dimensions_of, which spells the
// value out as "2,5/5" and must change with it.
constexpr double kDimensionFloor = 2.5;
constexpr std::size_t kMaxSignals = 6;
constexpr std::size_t kMaxRecommendations = 4;

// Follows a JSON pointer, so "/pulse/score" reads payload["pulse"]["score"]. A missing path, a
// null and a value of another type all give `otherwise`.
double number(const json& data, const char* pointer, double otherwise = 0) {
  const json::json_pointer path(pointer);
  if (!data.contains(path) || !data.at(path).is_number()) return otherwise;
  return data.at(path).get<double>();
}

// "2,3": one decimal with a French comma.
std::string decimal(double value) {
  char buffer[32];
  (void)std::snprintf(buffer, sizeof buffer, "%.1f", value);
  std::string text = buffer;
  for (char& c : text) c = c == '.' ? ',' : c;
  return text;
}

// Halves round away from zero: 72.5 gives "73".
std::string rounded_text(double value) { return std::to_string(std::llround(value)); }

// Each band includes its lower bound and is chosen on the unrounded score: 60 is "bon", 59.9 is
// "modéré".
std::string pulse_words(double score) {
  if (score >= 80) return "excellent";
  if (score >= 60) return "bon";
  if (score >= 40) return "modéré";
  return "critique";
}

// "high" needs both a good rate and enough people: 80 % with 5 respondents is only "medium", and
// 45 % is "low" whatever their number.
std::string confidence_of(double rate, double respondents) {
  if (rate >= 70 && respondents >= 10) return "high";
  if (rate >= 50) return "medium";
  return "low";
}

json signals_of(const json& payload, const std::string& confidence) {
  json signals = json::array();
  const std::string pulse = "Pulse " + rounded_text(number(payload, "/pulse/score")) + "/100";
  const std::string rate =
      "Participation " + rounded_text(number(payload, "/participation/taux")) + " %";
  for (const auto& signal : payload["signaux"]) {
    // Signals are kept in the payload's order, so that order decides which ones are left out
    // beyond six.
    if (signals.size() >= kMaxSignals) break;
    const auto severity = signal.value("severite", "");
    // Critical and warning signals share one type; an unknown or missing severity becomes
    // "neutral".
    const std::string type = severity == "critical" || severity == "warning" ? "warning"
                             : severity == "success"                         ? "positive"
                                                                             : "neutral";
    json evidence = json::array({pulse, rate});
    const double value = signal.value("valeur", 0.0);
    // Only a value that fits the 1 to 5 scale is quoted as a mark. A missing one reads as 0 and is
    // left out, as is a value such as 12.
    if (value >= 1 && value <= 5) evidence.push_back("Valeur " + decimal(value) + "/5");
    const int weeks = signal.value("semainesConsecutives", 1);
    if (weeks > 1) evidence.push_back(std::to_string(weeks) + " semaines consécutives");
    // A critical signal is marked "high" even when participation is low; the others take the
    // shared confidence.
    signals.push_back({{"type", type},
                       {"title", signal.value("titre", "Signal")},
                       {"description", signal.value("description", "")},
                       {"confidence", severity == "critical" ? "high" : confidence},
                       {"evidence", std::move(evidence)}});
  }
  if (signals.empty()) {
    signals.push_back(
        {{"type", "neutral"},
         {"title", "Semaine sans signal marquant"},
         {"description", "Aucun indicateur ne s'écarte nettement de son niveau habituel."},
         {"confidence", confidence},
         {"evidence", json::array({pulse, rate})}});
  }
  return signals;
}

json dimensions_of(const json& payload) {
  json out = json::array();
  const auto& dimensions = payload["mood"]["dimensions"];
  // In the check-in's order (the payload's object is sorted by key).
  for (const char* key : stats::kCategoryKeys) {
    // contains is tested first because operator[] on a const object requires the key to exist. The
    // same holds for "moyenne" and "tendance", which must be present but may be null: without an
    // average the dimension is skipped, without a trend it counts as stable.
    if (!dimensions.contains(key) || !dimensions[key]["moyenne"].is_number()) continue;
    const auto& dimension = dimensions[key];
    const double average = dimension["moyenne"].get<double>();
    const double trend =
        dimension["tendance"].is_number() ? dimension["tendance"].get<double>() : 0;
    std::string status = "stable";
    std::string text = "Moyenne " + decimal(average) + "/5, stable sur la semaine.";
    if (trend >= kDimensionMove) {
      status = "up";
      text = "Moyenne " + decimal(average) + "/5, en hausse de " + decimal(trend) +
             " point sur la semaine.";
    } else if (trend <= -kDimensionMove) {
      status = "down";
      text = "Moyenne " + decimal(average) + "/5, en baisse de " + decimal(-trend) +
             " point sur la semaine.";
    }
    // Applied after the trend, so both can show. An average of 2.3 with a trend of 0.3 is first
    // "up", then "mixed", and its text gives the rise followed by the vigilance sentence. A
    // falling or stable dimension keeps its status and only gains the sentence.
    if (average < kDimensionFloor) {
      if (status == "up") status = "mixed";
      text += " Elle reste sous le seuil de vigilance (2,5/5).";
    }
    out.push_back({{"dimensionLabel", dimension.value("label", key)},
                   {"status", status},
                   {"interpretation", text}});
  }
  return out;
}

json recommendations_of(const json& payload, const std::string& confidence) {
  json out = json::array();
  std::set<std::string> titles;
  // Two passes over the signals put the critical ones first, so warnings only get the places left
  // out of four. The break below ends one pass; once the list is full, the next pass stops at its
  // first signal.
  for (const char* wanted : {"critical", "warning"}) {
    for (const auto& signal : payload["signaux"]) {
      if (out.size() >= kMaxRecommendations) break;
      if (signal.value("severite", "") != wanted) continue;
      const auto actions = signal.value("actionsSuggerees", json::array());
      // The first suggested action becomes the title, so a signal without one yields no
      // recommendation.
      if (actions.empty() || !actions[0].is_string()) continue;
      const auto title = actions[0].get<std::string>();
      // Two signals with the same first action give one recommendation. The critical pass runs
      // first, so a critical signal wins over a warning.
      if (!titles.insert(title).second) continue;
      json how = json::array();
      // Starts again from the first action, so the title is also the first step of "how".
      for (const auto& action : actions) {
        if (action.is_string()) how.push_back(action);
      }
      const bool critical = std::string(wanted) == "critical";
      // "why" uses the signal's title when it has no description.
      out.push_back({{"priority", critical ? 1 : 2},
                     {"title", title},
                     {"horizon", critical ? "7d" : "30d"},
                     {"confidence", confidence},
                     {"why", signal.value("description", signal.value("titre", ""))},
                     {"how", std::move(how)}});
    }
  }
  if (out.empty()) {
    out.push_back({{"priority", 3},
                   {"title", "Entretenir la dynamique"},
                   {"horizon", "30d"},
                   {"confidence", confidence},
                   {"why", "Aucun signal négatif n'appelle d'action corrective cette semaine."},
                   {"how", json::array({"Partager les résultats de la semaine avec l'équipe",
                                        "Continuer à encourager les check-ins hebdomadaires"})},
                   {"expectedImpact", "Une participation stable et des indicateurs fiables."}});
  }
  return out;
}

}  // namespace

json fallback_analysis(const json& payload) {
  const double score = number(payload, "/pulse/score");
  const double delta = number(payload, "/pulse/variation");
  const double rate = number(payload, "/participation/taux");
  const double respondents = number(payload, "/participation/repondants");
  const double mood = number(payload, "/mood/global");
  const std::string confidence = confidence_of(rate, respondents);
  int negatives = 0;
  // Counts the whole payload, so the summary may announce more signals than the six that
  // signals_of keeps.
  for (const auto& signal : payload["signaux"]) {
    const auto severity = signal.value("severite", "");
    negatives += severity == "critical" || severity == "warning" ? 1 : 0;
  }
  // A change under one point either way reads as stable: 0.8 keeps this text, while -1.4 gives "en
  // baisse de 1 pts".
  std::string direction = "stable par rapport à la semaine précédente";
  if (delta >= 1) direction = "en hausse de " + rounded_text(delta) + " pts sur une semaine";
  if (delta <= -1) direction = "en baisse de " + rounded_text(-delta) + " pts sur une semaine";
  std::string summary = "Pulse de " + rounded_text(score) + "/100 (" + pulse_words(score) + "), " +
                        direction + ". Mood moyen de " + decimal(mood) + "/5 et participation de " +
                        rounded_text(rate) + " %. ";
  summary += negatives == 0   ? std::string("Aucun signal négatif cette semaine.")
             : negatives == 1 ? std::string("1 signal demande de l'attention.")
                              : std::to_string(negatives) + " signaux demandent de l'attention.";

  json watchouts = json::array();
  // The same 50 % limit as in confidence_of, so this warning goes with a "low" confidence.
  if (rate < 50) {
    watchouts.push_back("Participation faible (" + rounded_text(rate) +
                        " %) : les chiffres sont peu représentatifs.");
  }
  const double absences = number(payload, "/participation/absences/total");
  // Absences are mentioned only from the anonymity threshold upwards, so that a small total does
  // not point at individuals. With the default of 5, a total of 4 is left out.
  if (absences >= number(payload, "/seuilAnonymat", 5)) {
    watchouts.push_back(rounded_text(absences) +
                        " absences déclarées cette semaine (congés ou arrêts).");
  }
  if (number(payload, "/indicateurs4Semaines/trend") < -10) {
    watchouts.push_back("Le mood baisse depuis quatre semaines : surveiller l'évolution.");
  }
  // generate adds the week, the model's name and the payload version to this object before storing
  // it.
  return json{
      {"summary", summary},
      {"overallConfidence", confidence},
      {"keySignals", signals_of(payload, confidence)},
      {"dimensionAnalysis", dimensions_of(payload)},
      {"recommendations", recommendations_of(payload, confidence)},
      {"watchouts", std::move(watchouts)},
      {"limitations",
       json::array({"Analyse basée sur " + rounded_text(respondents) + " répondants.",
                    "Données agrégées et anonymisées : aucune réponse individuelle n'est lue.",
                    "Analyse simplifiée à base de règles, sans modèle de langage."})}};
}

}  // namespace quorvel::functions::analysis

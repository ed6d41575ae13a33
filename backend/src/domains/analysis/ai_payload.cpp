/*
 * Turns the stored statistics documents of one week into the JSON that is sent for analysis.
 * analysis_payload first makes sure that the week has published figures, then gathers mood
 * dimensions, absences, signals and indicators in local values and assembles them under French
 * keys. Single figures go through number_or_null, so a missing one generally shows as null.
 * Histories go through history_values, which gives an empty array when its source is missing.
 */
#include "domains/analysis/ai_payload.h"

#include "domains/stats/stats_inputs.h"

namespace quorvel::functions::analysis {

namespace {

using nlohmann::json;

json number_or_null(const json& data, const char* pointer) {
  const json::json_pointer path(pointer);
  // at() throws on a missing path, so contains() comes first. A text stored where a number is
  // expected also gives null.
  if (!data.is_object() || !data.contains(path) || !data.at(path).is_number()) return nullptr;
  return data.at(path);
}

// The last `count` values of a history (oldest first).
json history_values(const json& analytics, const char* field, std::size_t count) {
  json values = json::array();
  if (!analytics.is_object() || !analytics.contains(field) || !analytics[field].is_array()) {
    return values;
  }
  const auto& entries = analytics[field];
  // The comparison keeps the unsigned subtraction from wrapping: with a count of 8, 10 entries
  // start at index 2 and 5 entries start at 0.
  const std::size_t start = entries.size() > count ? entries.size() - count : 0;
  for (std::size_t i = start; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    // An entry without a numeric value becomes 0 and isn't skipped, so the later values keep their
    // positions.
    values.push_back(entry.is_object() && entry.contains("value") && entry["value"].is_number()
                         ? entry["value"]
                         : json(0));
  }
  return values;
}

}  // namespace

std::optional<json> analysis_payload(const std::string& week_id, const json& weekly,
                                     const json& pulse, const json& analytics) {
  // Only a missing isAnonymized or a plain `false` lets the week through. `true`, null or a value
  // of another type withholds it, and so does a global mood that isn't a number.
  const auto anonymised = weekly.is_object() ? weekly.find("isAnonymized") : weekly.end();
  if (!weekly.is_object() || (anonymised != weekly.end() && *anonymised != false) ||
      !number_or_null(weekly, "/mood/global").is_number()) {
    return std::nullopt;
  }
  json dimensions = json::object();
  // Keys and labels are paired by index, so the two stats arrays need the same order. A dimension
  // without figures is still listed, with null for both numbers.
  for (std::size_t k = 0; k < stats::kCategoryKeys.size(); ++k) {
    const std::string base = std::string("/mood/categories/") + stats::kCategoryKeys.at(k);
    dimensions[stats::kCategoryKeys.at(k)] = {
        {"label", stats::kCategoryLabels.at(k)},
        {"moyenne", number_or_null(weekly, (base + "/average").c_str())},
        {"tendance", number_or_null(weekly, (base + "/trend").c_str())}};
  }
  const auto threshold = weekly.value("anonymityThreshold", stats::kDefaultAnonymityThreshold);
  const auto absences = number_or_null(weekly, "/checkin/absences/total");
  json absence = {{"total", absences}};
  // The split between leave and sickness is shown only from the floor up (as in the live view).
  if (absences.is_number() && absences.get<std::int64_t>() >= threshold) {
    // With a threshold of 5, a total of 4 yields `total` alone and a total of 5 adds both parts.
    // Below the floor the two keys are absent, not null.
    absence["conges"] = number_or_null(weekly, "/checkin/absences/onLeave");
    absence["arrets"] = number_or_null(weekly, "/checkin/absences/sick");
  }
  json signals = json::array();
  if (weekly.contains("insights") && weekly["insights"].is_array()) {
    for (const auto& insight : weekly["insights"]) {
      if (!insight.is_object()) continue;
      // The defaults fill in what an insight lacks, so each signal carries the same eight keys.
      signals.push_back({{"type", insight.value("type", "")},
                         {"severite", insight.value("severity", "")},
                         {"titre", insight.value("title", "")},
                         {"description", insight.value("description", "")},
                         {"valeur", insight.value("value", 0.0)},
                         {"variation", insight.value("delta", 0.0)},
                         {"semainesConsecutives", insight.value("weeksAffected", 1)},
                         {"actionsSuggerees", insight.value("suggestedActions", json::array())}});
    }
  }
  // The stored object is copied whole, so a field added to the pulse indicators reaches the
  // payload without a change here. Without a pulse document this stays null.
  json kpis = nullptr;
  if (pulse.is_object() && pulse.contains("kpis") && pulse["kpis"].is_object()) {
    kpis = pulse["kpis"];
  }
  return json{{"semaine", week_id},
              {"seuilAnonymat", threshold},
              {"membres", number_or_null(weekly, "/memberCount")},
              {"pulse",
               {{"score", number_or_null(weekly, "/pulseScore")},
                {"variation", number_or_null(weekly, "/pulseDelta")}}},
              {"mood",
               {{"global", number_or_null(weekly, "/mood/global")},
                {"tendance", number_or_null(weekly, "/mood/globalTrend")},
                {"dimensions", std::move(dimensions)}}},
              {"participation",
               {{"taux", number_or_null(weekly, "/checkin/rate")},
                {"variation", number_or_null(weekly, "/checkin/rateTrend")},
                {"repondants", number_or_null(weekly, "/checkin/respondentCount")},
                {"absences", std::move(absence)}}},
              {"activite",
               {{"evenements", number_or_null(weekly, "/events/count")},
                {"jeux", number_or_null(weekly, "/games/count")},
                {"defis", number_or_null(weekly, "/challenges/count")}}},
              {"indicateurs4Semaines", std::move(kpis)},
              {"historique8Semaines",
               {{"pulse", history_values(analytics, "pulseHistory", 8)},
                {"mood", history_values(analytics, "moodHistory", 8)},
                {"participation", history_values(analytics, "checkinHistory", 8)}}},
              {"signaux", std::move(signals)}};
}

}  // namespace quorvel::functions::analysis

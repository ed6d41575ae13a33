// What a model's answer must look like to be shown: anything else is refused, so that the page
// falls back to the rule-based analysis.
#include "domains/analysis/ai_model.h"
#include "domains/analysis/ai_fallback.h"
#include "domains/analysis/ai_payload.h"

#include <gtest/gtest.h>

namespace quorvel::functions::analysis {
namespace {

using nlohmann::json;

// The accepted answer from which the cases start. Each changes or removes one thing, so that a
// refusal can only come from that change. Its empty watch-outs show that this list may have no
// entries.
json valid_analysis() {
  return {{"summary", "Semaine stable."},
          {"overallConfidence", "medium"},
          {"keySignals",
           {{{"type", "warning"},
             {"title", "Charge élevée"},
             {"description", "La charge pèse."},
             {"confidence", "high"},
             {"evidence", {"Charge 2,1/5"}}}}},
          {"dimensionAnalysis",
           {{{"dimensionLabel", "Charge de travail"},
             {"status", "down"},
             {"interpretation", "En baisse."}}}},
          {"recommendations",
           {{{"priority", 1},
             {"title", "Réduire la charge"},
             {"horizon", "7d"},
             {"confidence", "medium"},
             {"why", "La charge baisse."},
             {"how", {"Revoir les priorités"}}}}},
          {"watchouts", json::array()},
          {"limitations", {"Données agrégées."}}};
}

// Wraps the content as a chat completion does: the analysis is a string inside the message, so
// JSON sits within JSON and the parser has two layers to read. Either can be broken on its own.
std::string completion(const std::string& content) {
  return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump();
}

TEST(ModelAnswer, OnlyTheExpectedShapeIsAccepted) {
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
  };
  // Replaces the value at a JSON pointer, which reaches into lists too: "/keySignals/0/type" is
  // the type of the first signal.
  auto with = [](const char* pointer, json value) {
    auto analysis = valid_analysis();
    analysis[json::json_pointer(pointer)] = std::move(value);
    return completion(analysis.dump());
  };
  auto without = [](const char* field) {
    auto analysis = valid_analysis();
    analysis.erase(field);
    return completion(analysis.dump());
  };
  // The first refusals break the outer body, the next ones the content, and the rest a single
  // field of an otherwise valid analysis. Watch-outs and limitations may be missing, while signals
  // and recommendations may not; a code fence around the JSON is accepted.
  const std::vector<Case> cases = {
      {"valid", completion(valid_analysis().dump()), true},
      {"fenced", completion("```json\n" + valid_analysis().dump() + "\n```"), true},
      {"no watch-outs or limitations",
       [&] {
         auto a = valid_analysis();
         a.erase("watchouts");
         a.erase("limitations");
         return completion(a.dump());
       }(),
       true},
      {"body not JSON", "<html>Bad gateway</html>", false},
      {"no choices", json{{"error", "overloaded"}}.dump(), false},
      {"content not JSON", completion("Voici mon analyse : tout va bien."), false},
      {"content an array", completion("[1, 2]"), false},
      {"unknown confidence", with("/overallConfidence", "certaine"), false},
      {"signal type", with("/keySignals/0/type", "alarm"), false},
      {"dimension status", with("/dimensionAnalysis/0/status", "falling"), false},
      {"priority 4", with("/recommendations/0/priority", 4), false},
      {"priority as text", with("/recommendations/0/priority", "1"), false},
      {"how not a list", with("/recommendations/0/how", "Revoir"), false},
      {"empty summary", with("/summary", "  "), false},
      {"summary a number", with("/summary", 3), false},
      {"no signals", without("keySignals"), false},
      {"no recommendations", without("recommendations"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_model_answer(c.body).ok(), c.accepted) << c.name;
  }
}

// Oversized or odd texts are repaired, not refused: the answer below breaks several limits at once
// and must still parse.
TEST(ModelAnswer, TextsStayPlainTextOfABoundedSize) {
  auto analysis = valid_analysis();
  analysis["summary"] = "<script>alert('x')</script>\u0007 Bilan";
  analysis["keySignals"][0]["title"] = std::string(5000, 'a');
  // Unlike an unknown confidence, this horizon does not refuse the answer; it comes back as one of
  // the short forms, "30d".
  analysis["recommendations"][0]["horizon"] = "1 mois";
  analysis["watchouts"] = json::array();
  for (int i = 0; i < 30; ++i) analysis["watchouts"].push_back("Point " + std::to_string(i));
  const auto parsed = parse_model_answer(completion(analysis.dump()));
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  // The markup is kept as text (the page shows it as text), control characters are dropped.
  EXPECT_EQ((*parsed)["summary"], "<script>alert('x')</script> Bilan");
  // 5000 characters are cut to 800, and further down 30 watch-outs to the first 8 places.
  EXPECT_EQ((*parsed)["keySignals"][0]["title"].get<std::string>().size(), 800U);
  EXPECT_EQ((*parsed)["recommendations"][0]["horizon"], "30d");
  EXPECT_EQ((*parsed)["watchouts"].size(), 8U);
  // Cut on whole characters.
  analysis["summary"] = std::string(799, 'a') + "éé";
  const auto accented = parse_model_answer(completion(analysis.dump()));
  ASSERT_TRUE(accented.ok());
  EXPECT_EQ((*accented)["summary"], std::string(799, 'a') + "é");
}

// Runs the path used without a model: the weekly figures become a payload, and the payload an
// analysis. The figures are chosen so that each expected value below has a visible cause in them.
TEST(RuleBasedAnalysis, HasTheModelsShapeAndReadsTheFigures) {
  const json weekly = {
      {"memberCount", 12},
      {"pulseScore", 48},
      {"pulseDelta", -6},
      {"anonymityThreshold", 5},
      {"mood",
       {{"global", 2.9},
        {"globalTrend", -0.3},
        {"categories",
         {{"charge", {{"average", 2.1}, {"trend", -0.4}}},
          {"collaboration", {{"average", 3.6}, {"trend", 0.3}}},
          {"management", {{"average", 3.2}, {"trend", 0}}},
          {"engagement", {{"average", 3}, {"trend", 0.1}}},
          {"clarteAutonomie", {{"average", 3.4}, {"trend", -0.1}}}}}}},
      {"checkin",
       {{"rate", 42},
        {"rateTrend", -10},
        {"respondentCount", 5},
        {"absences", {{"total", 6}, {"onLeave", 2}, {"sick", 4}}}}},
      {"insights",
       {{{"type", "mood_category_low"},
         {"severity", "critical"},
         {"title", "Charge de travail sous tension"},
         {"description", "Moyenne 2,1/5."},
         {"value", 2.1},
         {"weeksAffected", 3},
         {"suggestedActions",
          {"Organiser un 1:1 avec les membres concernés", "Identifier les causes"}}}}}};
  // The last two inputs are null: the weekly document alone is enough for a payload.
  const auto payload = analysis_payload("2025-W07", weekly, json(), json());
  ASSERT_TRUE(payload.has_value());
  const auto analysis = fallback_analysis(payload.value_or(json()));
  // The rule-based answer goes through the same check as a model's.
  auto checked = parse_model_answer(completion(analysis.dump()));
  // The parsed copy serves only for this check; the expectations below read the analysis as the
  // rules built it.
  ASSERT_TRUE(checked.ok()) << checked.status().message();
  EXPECT_EQ(analysis["overallConfidence"], "low");
  EXPECT_EQ(analysis["dimensionAnalysis"].size(), 5U);
  // The dimensions keep a fixed order, workload first: its trend of -0.4 gives "down", and the
  // +0.3 of collaboration, second, gives "up".
  EXPECT_EQ(analysis["dimensionAnalysis"][0]["status"], "down");
  EXPECT_EQ(analysis["dimensionAnalysis"][1]["status"], "up");
  EXPECT_EQ(analysis["recommendations"][0]["priority"], 1);
  EXPECT_EQ(analysis["recommendations"][0]["horizon"], "7d");
  // Taken from the first suggested action of the critical insight, which also accounts for the
  // warning among the signals.
  EXPECT_EQ(analysis["recommendations"][0]["title"], "Organiser un 1:1 avec les membres concernés");
  EXPECT_EQ(analysis["keySignals"][0]["type"], "warning");
  // The rate is 42, and the 6 absences exceed the threshold of 5.
  EXPECT_EQ(analysis["watchouts"].size(), 2U);  // low participation, absences above the floor
  EXPECT_NE(analysis["summary"].get<std::string>().find("Pulse de 48/100"), std::string::npos);

  // Below the floor there is nothing to analyse.
  EXPECT_FALSE(analysis_payload("2025-W07", {{"isAnonymized", true}}, json(), json()).has_value());
  // A null weekly document, as when none was written for the week, gives no payload either.
  EXPECT_FALSE(analysis_payload("2025-W07", json(), json(), json()).has_value());
}

}  // namespace
}  // namespace quorvel::functions::analysis

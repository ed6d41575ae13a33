// Writes: decoding, merge, nested field paths and transforms, as a table of cases.
#include "store/write.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {
namespace {

const Timestamp kCommit{1739750400, 123000};

struct Case {
  std::string name;
  std::string before;  // "" = absent
  std::string write;
  std::string after;  // "" = deleted; "!code" = refused with that code
};

std::string run(const Case& c) {
  auto write = decode_write(*parse_json(c.write));
  if (!write.ok()) return "!" + std::string(code_name(write.status().code()));
  std::optional<Map> before;
  if (!c.before.empty()) before = *decode_map(*parse_json(c.before));
  auto after = apply_write(*write, before ? &*before : nullptr, kCommit);
  if (!after.ok()) return "!" + std::string(code_name(after.status().code()));
  if (!after->has_value()) return "";
  return encode_map(**after);
}

TEST(Write, AppliesSetsUpdatesAndTransforms) {
  const std::string ts = R"({"$timestamp":{"seconds":1739750400,"nanoseconds":123000}})";
  const std::vector<Case> cases{
      {"set replaces", R"({"a":1,"b":2})", R"({"op":"set","path":"c/d","data":{"a":5}})",
       R"({"a":5})"},
      {"set creates", "", R"({"op":"set","path":"c/d","data":{"x":{"y":true}}})",
       R"({"x":{"y":true}})"},
      {"merge keeps others and merges maps", R"({"a":1,"m":{"k":1,"j":2}})",
       R"({"op":"set","path":"c/d","merge":true,"data":{"m":{"k":9},"z":[1]}})",
       R"({"a":1,"m":{"j":2,"k":9},"z":[1]})"},
      {"merge deletes a field", R"({"a":1,"b":2})",
       R"({"op":"set","path":"c/d","merge":true,"data":{"b":{"$deleteField":true}}})",
       R"({"a":1})"},
      {"merge writes null", R"({"pendingCelebration":{"amount":80}})",
       R"({"op":"set","path":"c/d","merge":true,"data":{"pendingCelebration":null}})",
       R"({"pendingCelebration":null})"},
      {"set refuses deleteField", "",
       R"({"op":"set","path":"c/d","data":{"b":{"$deleteField":true}}})", "!invalid-argument"},
      {"set resolves server timestamp", "",
       R"({"op":"set","path":"c/d","data":{"createdAt":{"$serverTimestamp":true}}})",
       R"({"createdAt":)" + ts + "}"},
      {"update needs the document", "",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":1}]})", "!not-found"},
      {"update emoji key with several transforms",
       R"({"reactions":{"👍":["u2"]},"reactionCounts":{"👍":1}})",
       R"({"op":"update","path":"c/d","fields":[
          {"path":["reactions","😀"],"value":{"$arrayUnion":["u1","u1"]}},
          {"path":["reactionCounts","😀"],"value":{"$increment":1}},
          {"path":["reactions","👍"],"value":{"$arrayRemove":["u2"]}},
          {"path":"updatedAt","value":{"$serverTimestamp":true}}]})",
       R"({"reactionCounts":{"👍":1,"😀":1},"reactions":{"👍":[],"😀":["u1"]},"updatedAt":)" + ts +
           "}"},
      {"dotted string path", R"({"featuresSeen":{"a":true}})",
       R"({"op":"update","path":"c/d","fields":[{"path":"featuresSeen.b","value":true}]})",
       R"({"featuresSeen":{"a":true,"b":true}})"},
      {"array path keeps dots in keys", R"({})",
       R"({"op":"update","path":"c/d","fields":[{"path":["a.b"],"value":1}]})", R"({"a.b":1})"},
      {"update replaces a non-map on the way", R"({"a":5})",
       R"({"op":"update","path":"c/d","fields":[{"path":["a","b"],"value":1}]})",
       R"({"a":{"b":1}})"},
      {"update deletes a nested field", R"({"a":{"b":1,"c":2}})",
       R"({"op":"update","path":"c/d","fields":[{"path":["a","b"],"value":{"$deleteField":true}}]})",
       R"({"a":{"c":2}})"},
      {"conflicting field paths", R"({})",
       R"({"op":"update","path":"c/d","fields":[{"path":["a"],"value":1},{"path":["a","b"],"value":2}]})",
       "!invalid-argument"},
      {"increment of a missing field", R"({})",
       R"({"op":"update","path":"c/d","fields":[{"path":"n","value":{"$increment":-1}}]})",
       R"({"n":-1})"},
      {"increment mixes integer and double", R"({"n":1})",
       R"({"op":"update","path":"c/d","fields":[{"path":"n","value":{"$increment":0.5}}]})",
       R"({"n":1.5})"},
      {"increment saturates", R"({"n":9223372036854775807})",
       R"({"op":"update","path":"c/d","fields":[{"path":"n","value":{"$increment":1}}]})",
       R"({"n":9223372036854775807})"},
      {"union onto a non-array", R"({"a":"x"})",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":{"$arrayUnion":[1,1.0,2]}}]})",
       R"({"a":[1,2]})"},
      {"remove from a missing field", R"({})",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":{"$arrayRemove":[1]}}]})",
       R"({"a":[]})"},
      {"transform inside a map value", R"({"a":{"n":1}})",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":{"n":{"$increment":2},"m":"x"}}]})",
       R"({"a":{"m":"x","n":2}})"},
      {"delete", R"({"a":1})", R"({"op":"delete","path":"c/d"})", ""},
      {"unknown op", "", R"({"op":"upsert","path":"c/d"})", "!invalid-argument"},
      {"unknown key", "", R"({"op":"delete","path":"c/d","extra":1})", "!invalid-argument"},
      {"collection path", "", R"({"op":"delete","path":"c"})", "!invalid-argument"},
      {"empty update", R"({})", R"({"op":"update","path":"c/d","fields":[]})", "!invalid-argument"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c), c.after) << c.name;
}

TEST(Write, DecodesPreconditions) {
  auto exists =
      decode_write(*parse_json(R"({"op":"delete","path":"c/d","precondition":{"exists":false}})"));
  ASSERT_TRUE(exists.ok());
  EXPECT_EQ(exists->precondition.kind, Precondition::Kind::kNotExists);
  auto time = decode_write(*parse_json(
      R"({"op":"delete","path":"c/d","precondition":{"updateTime":{"$timestamp":{"seconds":3,"nanoseconds":4}}}})"));
  ASSERT_TRUE(time.ok());
  EXPECT_EQ(time->precondition.update_time, (Timestamp{3, 4}));
  EXPECT_FALSE(
      decode_write(*parse_json(R"({"op":"delete","path":"c/d","precondition":{"exists":1}})"))
          .ok());
}

}  // namespace
}  // namespace quorvel::store

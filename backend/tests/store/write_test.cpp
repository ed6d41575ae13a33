// Writes: decoding, merge, nested field paths and transforms, as a table of cases.
#include "store/write.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {
namespace {

// Passed to apply_write as the commit time, so that a resolved $serverTimestamp has a known value.
const Timestamp kCommit{1739750400, 123000};

// One row of the table below. Documents and writes are JSON text, and the outcome is a single
// string whether the write succeeds, deletes or is refused.
struct Case {
  std::string name;
  std::string before;  // "" = absent
  std::string write;
  std::string after;  // "" = deleted; "!code" = refused with that code
};

// Decodes the write, applies it to the document before, and encodes the result. A refusal while
// decoding and one while applying both give "!code", so a case does not tell at which of the two
// steps it was refused.
std::string run(const Case& c) {
  auto write = decode_write(*parse_json(c.write));
  if (!write.ok()) return "!" + std::string(code_name(write.status().code()));
  std::optional<Map> before;
  if (!c.before.empty()) before = *decode_map(*parse_json(c.before));
  // A null pointer stands for an absent document; an empty map is a document that exists. This is
  // why "update needs the document" gives not-found while updates on {} go through.
  auto after = apply_write(*write, before ? &*before : nullptr, kCommit);
  if (!after.ok()) return "!" + std::string(code_name(after.status().code()));
  // Success without a map means the document is gone after the write.
  if (!after->has_value()) return "";
  // Keys are encoded in sorted order, so the expected texts must list them sorted: j before k in
  // the merge case, though k is the one written.
  return encode_map(**after);
}

TEST(Write, AppliesSetsUpdatesAndTransforms) {
  // Must hold the same seconds and nanoseconds as kCommit.
  const std::string ts = R"({"$timestamp":{"seconds":1739750400,"nanoseconds":123000}})";
  // In the case of equal values in different forms, -0.0 finds 0, {"k":[1.0]} finds {"k":[1]} and
  // "x" finds itself, so none is added. 9007199254740993 and 9007199254740992.0 are both added:
  // they would be equal if the integer were rounded to a double, so the comparison must be exact.
  // The second 9007199254740993 finds the one just added. $arrayUnion therefore also drops
  // duplicates within its own list.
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
      {"union finds equal values whatever their form", R"({"a":[0,{"k":[1]},"x"]})",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":{"$arrayUnion":[-0.0,{"k":[1.0]},"x",9007199254740993,9007199254740992.0,9007199254740993]}}]})",
       R"({"a":[0,{"k":[1]},"x",9007199254740993,9007199254740992.0]})"},
      {"remove finds equal values whatever their form", R"({"a":[1,2.0,{"k":1},{"k":2},"x",1]})",
       R"({"op":"update","path":"c/d","fields":[{"path":"a","value":{"$arrayRemove":[1.0,2,{"k":1.0}]}}]})",
       R"({"a":[{"k":2},"x"]})"},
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
  // EXPECT lets the remaining cases run after one fails, and the name identifies it.
  for (const auto& c : cases) EXPECT_EQ(run(c), c.after) << c.name;
}

// Every way a write can name a field, with the name `key` in it.
std::vector<std::pair<std::string, nlohmann::json>> write_shapes(const std::string& key) {
  using nlohmann::json;
  // Writes the merge flag out even when it is false, so both kinds of set come from one builder.
  const auto set = [](json data, bool merge = false) {
    return json{{"op", "set"}, {"path", "c/d"}, {"data", std::move(data)}, {"merge", merge}};
  };
  // An update of a single field. The path may be an array of segments or a dotted string, as the
  // callers below choose.
  const auto update = [](json path, json value) {
    return json{
        {"op", "update"},
        {"path", "c/d"},
        {"fields", json::array({{{"path", std::move(path)}, {"value", std::move(value)}}})}};
  };
  // json::array is spelled out where a list is meant, because nlohmann reads a brace list made
  // only of pairs that start with a string as an object: {{"featuresSeen", key}} would become a
  // map. A new way of naming a field in a write belongs in this list, so that both halves of the
  // test below cover it.
  return {
      {"set, top level", set({{key, 1}})},
      {"set, nested map", set({{"m", {{key, 1}}}})},
      {"set, map in an array", set({{"a", json::array({{{key, 1}}})}})},
      {"set, wrapped $map", set({{"m", {{"$map", {{key, 1}}}}}})},
      {"set, transform under the name", set({{"m", {{key, {{"$serverTimestamp", true}}}}}})},
      {"merge, top level", set({{key, 1}}, true)},
      {"merge, nested map", set({{"featuresSeen", {{key, true}}}}, true)},
      {"merge, deleting the name", set({{"m", {{key, {{"$deleteField", true}}}}}}, true)},
      {"update, field path", update(json::array({key}), 1)},
      {"update, nested field path", update(json::array({"featuresSeen", key}), true)},
      {"update, dotted field path", update("featuresSeen." + key, true)},
      {"update, map value", update(json::array({"m"}), {{key, 1}})},
      {"update, transform in a map value",
       update(json::array({"m"}), {{key, {{"$increment", 1}}}})},
      {"update, $arrayUnion element", update(json::array({"a"}), {{"$arrayUnion", {{{key, 1}}}}})},
      {"update, $arrayRemove element",
       update(json::array({"a"}), {{"$arrayRemove", {{{key, 1}}}}})},
  };
}

// The name rules hold on every write path, so that no write stores a document that cannot be
// read back: reads decode stored data with the same rules.
TEST(Write, FieldNamesAreCheckedTheSameOnEveryPath) {
  // The dotted shape joins the name to a prefix, so the empty name gives "featuresSeen.", whose
  // last segment is empty. Length counts in bytes, and one byte over the limit is enough to be
  // refused.
  const std::vector<std::pair<std::string, std::string>> refused{
      {"reserved", "__x__"},
      {"document id pseudo field", "__name__"},
      {"empty", ""},
      {"too long", std::string(kMaxKeyBytes + 1, 'k')},
      {"invalid UTF-8", "\xff\xfe"},
  };
  for (const auto& [why, key] : refused) {
    for (const auto& [shape, wire] : write_shapes(key)) {
      // The write is handed over as a JSON object rather than as text: parse_json would refuse the
      // invalid UTF-8 first, and the check in decode_write would not be reached.
      auto write = decode_write(wire);
      // The messages show the reason and the shape but not the name, which may be invalid UTF-8 or
      // very long.
      ASSERT_FALSE(write.ok()) << why << " / " << shape;
      EXPECT_EQ(write.status().code(), Code::kInvalidArgument) << why << " / " << shape;
    }
  }
  // Names just inside the rules are accepted, and what they produce reads back.
  const Map before{{"m", Value(Map{{"n", Value(1)}})}, {"a", Value(Array{})}};
  // Only underscores at both ends make a name reserved, so "__x" and "x__" pass where "__x__" does
  // not. The last name is exactly at the byte limit.
  const std::vector<std::string> accepted{"_x_", "__x", "x__",
                                          "😀",   "a.b", std::string(kMaxKeyBytes, 'k')};
  for (const auto& key : accepted) {
    for (const auto& [shape, wire] : write_shapes(key)) {
      if (key == "a.b" && shape == "update, dotted field path") continue;  // names a.b, not a key
      auto write = decode_write(wire);
      ASSERT_TRUE(write.ok()) << key << " / " << shape << ": " << write.status().message();
      // The document must exist, since the updates among the shapes would otherwise end in
      // not-found.
      auto after = apply_write(*write, &before, kCommit);
      ASSERT_TRUE(after.ok() && after->has_value()) << key << " / " << shape;
      // Goes back through text and decode_map with its default options, so a name that could be
      // written but not read again fails here.
      auto json = parse_json(encode_map(**after));
      ASSERT_TRUE(json.ok()) << key << " / " << shape;
      EXPECT_TRUE(decode_map(*json).ok()) << key << " / " << shape;
    }
  }
}

// A field path's length counts towards the nesting limit of the value written there.
TEST(Write, NestingCountsTheFieldPath) {
  // Wraps the number 1 in that many maps: nested(2) is {"k":{"k":1}}, and nested(0) is the bare
  // number.
  const auto nested = [](int levels) {
    nlohmann::json value = 1;
    for (int i = 0; i < levels; ++i) value = nlohmann::json{{"k", value}};
    return value;
  };
  // Writes the value at a path of that many segments, all named p. Repeating the name is harmless,
  // as each segment is one level further down.
  const auto update_at = [](int segments, const nlohmann::json& value) {
    nlohmann::json path = nlohmann::json::array();
    for (int i = 0; i < segments; ++i) path.push_back("p");
    return nlohmann::json{
        {"op", "update"}, {"path", "c/d"}, {"fields", {{{"path", path}, {"value", value}}}}};
  };
  // A plain number adds no level, so the path alone may use up the whole limit.
  EXPECT_TRUE(decode_write(update_at(kMaxDepth, 1)).ok());
  // 16 segments and 16 maps make 32 levels, which pass; 17 and 16 make 33, which do not.
  EXPECT_TRUE(decode_write(update_at(16, nested(16))).ok());
  EXPECT_FALSE(decode_write(update_at(17, nested(16))).ok());
  // The array is a level of its own, one more than the path leaves room for.
  EXPECT_FALSE(decode_write(update_at(kMaxDepth, nlohmann::json::array({1}))).ok());
  // The list given to $arrayUnion counts as a level as well: 15 + 1 + 16 is 32 and passes, 16 + 1
  // + 16 is 33 and is refused. Leaving that level out would let the second one through.
  const auto union_at = [&](int segments) {
    return update_at(segments, {{"$arrayUnion", {nested(16)}}});
  };
  EXPECT_TRUE(decode_write(union_at(15)).ok());
  EXPECT_FALSE(decode_write(union_at(16)).ok());
}

// Field paths that name the same field, or a field and one inside it, wherever they are in the
// list.
TEST(Write, OverlappingFieldPathsAreRefused) {
  // The clashing paths are mostly not neighbours: in the second case two unrelated paths stand
  // between a.b.c and a, so comparing each path only with the next one would miss it. The accepted
  // cases guard against the opposite mistake. Paths are compared by whole segments, so b and bc
  // differ, and the single key "a.b" is not the path a, b.
  const std::vector<std::pair<std::vector<std::vector<std::string>>, bool>> cases{
      {{{"a"}, {"a", "b"}}, false},
      {{{"a", "b", "c"}, {"z"}, {"m"}, {"a"}}, false},
      {{{"a", "b"}, {"a", "c"}, {"a", "b"}}, false},
      {{{"a", "b"}, {"a", "c"}, {"ab"}, {"a.b"}, {"b", "a"}}, true},
      {{{"a", "b", "c"}, {"a", "bc"}, {"a", "b", "d"}}, true},
  };
  for (const auto& [paths, accepted] : cases) {
    nlohmann::json fields = nlohmann::json::array();
    // Each path is sent as an array of segments, which keeps the dot of "a.b" inside one key.
    for (const auto& path : paths) fields.push_back({{"path", path}, {"value", 1}});
    auto write =
        decode_write(nlohmann::json{{"op", "update"}, {"path", "c/d"}, {"fields", fields}});
    EXPECT_EQ(write.ok(), accepted) << fields.dump();
  }
}

// The write limits refuse one past them and take exactly them.
TEST(Write, LimitsOfOneWrite) {
  using nlohmann::json;
  // The paths m.0, m.1 and so on are distinct siblings, so none overlaps another and only their
  // number can cause a refusal.
  const auto fields = [](std::size_t count) {
    json list = json::array();
    for (std::size_t i = 0; i < count; ++i)
      list.push_back({{"path", json::array({"m", std::to_string(i)})}, {"value", true}});
    return json{{"op", "update"}, {"path", "c/d"}, {"fields", list}};
  };
  // All the values sit under the single top-level key m. The merge one past the cap is refused all
  // the same, which shows that a merge is counted by its nested fields and not by its top-level
  // keys.
  const auto leaves = [](std::size_t count) {
    json data = json::object();
    for (std::size_t i = 0; i < count; ++i) data["m"][std::to_string(i)] = true;
    return json{{"op", "set"}, {"path", "c/d"}, {"merge", true}, {"data", data}};
  };
  // Spreads the elements over two transforms on different fields, to show that the cap is for the
  // whole write and not for each transform.
  const auto elements = [](std::size_t first, std::size_t second) {
    const auto values = [](std::size_t count) {
      json list = json::array();
      for (std::size_t i = 0; i < count; ++i) list.push_back(i);
      return list;
    };
    return json{{"op", "update"},
                {"path", "c/d"},
                {"fields",
                 {{{"path", "a"}, {"value", {{"$arrayUnion", values(first)}}}},
                  {{"path", "b"}, {"value", {{"$arrayRemove", values(second)}}}}}}};
  };
  const std::size_t fields_cap = kMaxFieldsPerWrite;
  const std::size_t elements_cap = kMaxArrayTransformElements;
  EXPECT_TRUE(decode_write(fields(fields_cap)).ok());
  EXPECT_FALSE(decode_write(fields(fields_cap + 1)).ok());
  EXPECT_TRUE(decode_write(leaves(fields_cap)).ok());
  EXPECT_FALSE(decode_write(leaves(fields_cap + 1)).ok());
  // A set without merge names no fields: it is bounded by the document size only.
  auto whole = leaves(fields_cap + 1);
  // The same data that was just refused as a merge; only the flag changes.
  whole["merge"] = false;
  EXPECT_TRUE(decode_write(whole).ok());
  EXPECT_TRUE(decode_write(elements(elements_cap, 0)).ok());
  // The two lists add up to exactly the cap. With 401 in the second one the sum is one over,
  // though each list alone is well below it.
  EXPECT_TRUE(decode_write(elements(elements_cap - 400, 400)).ok());
  EXPECT_FALSE(decode_write(elements(elements_cap + 1, 0)).ok());
  EXPECT_FALSE(decode_write(elements(elements_cap - 400, 401)).ok());
  const auto refused = decode_write(fields(fields_cap + 1));
  EXPECT_EQ(refused.status().code(), Code::kInvalidArgument);
  // The expected text spells the cap out as 1000, so a change of kMaxFieldsPerWrite means looking
  // at this line too.
  EXPECT_NE(refused.status().message().find("1000 au plus"), std::string::npos)
      << refused.status().message();
}

// Covers the two forms of precondition, on existence and on update time, on deletes, which need no
// data.
TEST(Write, DecodesPreconditions) {
  auto exists =
      decode_write(*parse_json(R"({"op":"delete","path":"c/d","precondition":{"exists":false}})"));
  ASSERT_TRUE(exists.ok());
  EXPECT_EQ(exists->precondition.kind, Precondition::Kind::kNotExists);
  auto time = decode_write(*parse_json(
      R"({"op":"delete","path":"c/d","precondition":{"updateTime":{"$timestamp":{"seconds":3,"nanoseconds":4}}}})"));
  ASSERT_TRUE(time.ok());
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(time->precondition.update_time, (Timestamp{3, 4}));
  // exists takes a boolean only: 1 is refused rather than read as true.
  EXPECT_FALSE(
      decode_write(*parse_json(R"({"op":"delete","path":"c/d","precondition":{"exists":1}})"))
          .ok());
}

}  // namespace
}  // namespace quorvel::store

// Values: wire decoding and encoding, and the total order of the query engine.
#include "store/value.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {
namespace {

// Takes a text through parsing, decoding and encoding. The checks are EXPECT because ASSERT cannot
// be used in a function that returns a value. When decoding fails the result is empty, which
// matches no case, since even the empty string is expected as two quote characters.
std::string round_trip(std::string_view text) {
  auto json = parse_json(text);
  EXPECT_TRUE(json.ok()) << text;
  auto value = decode_value(*json);
  EXPECT_TRUE(value.ok()) << text << ": " << (value.ok() ? "" : value.status().message());
  std::string out;
  if (value.ok()) encode_value(*value, out);
  return out;
}

// The second text of each pair is the canonical form: map keys come out sorted, 1e3 becomes
// 1000.0, and 2.0 keeps its decimal part so that it reads back as a double and not as an integer.
TEST(Value, RoundTripsEveryType) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"null", "null"},
      {"true", "true"},
      {"42", "42"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.0", "2.0"},
      {"1.5", "1.5"},
      {"1e3", "1000.0"},
      {R"("é😀\n")", R"("é😀\n")"},
      {R"({"$timestamp":{"seconds":1739750400,"nanoseconds":5}})",
       R"({"$timestamp":{"seconds":1739750400,"nanoseconds":5}})"},
      {R"({"b":1,"a":[1,{"c":null}]})", R"({"a":[1,{"c":null}],"b":1})"},
      {R"({"$map":{"$price":3}})", R"({"$map":{"$price":3}})"},
      {R"({"$a":1,"$b":2})", R"({"$a":1,"$b":2})"},
      {R"({"😀":["u1"]})", R"({"😀":["u1"]})"},
      // Every character that must be escaped, alone, first, last and between plain runs.
      {R"("a\"b\\c\td\re\u0001f\u007f")", R"("a\"b\\c\td\re\u0001f\u007f")"},
      {R"("\"")", R"("\"")"},
      {R"("\u001fxy\n")", R"("\u001fxy\n")"},
      {R"("")", R"("")"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(round_trip(input), expected) << input;
}

// Every text here is valid JSON, which the loop asserts first, so the refusal comes from
// decode_value. A wrong shape or type gives kInvalidArgument; a well-formed timestamp whose
// numbers are too large gives kOutOfRange.
TEST(Value, RefusesBadInput) {
  const std::vector<std::pair<std::string, Code>> cases{
      {R"({"$unknown":1})", Code::kInvalidArgument},
      {R"({"$timestamp":{"seconds":1}})", Code::kInvalidArgument},
      {R"({"$timestamp":{"seconds":1,"nanoseconds":1000000000}})", Code::kOutOfRange},
      {R"({"$timestamp":{"seconds":253402300800,"nanoseconds":0}})", Code::kOutOfRange},
      {R"({"$timestamp":{"seconds":1.5,"nanoseconds":0}})", Code::kInvalidArgument},
      {R"({"$increment":1})", Code::kInvalidArgument},  // transforms are off by default
      {R"({"":1})", Code::kInvalidArgument},
      {R"({"__name__":1})", Code::kInvalidArgument},
  };
  for (const auto& [input, code] : cases) {
    auto json = parse_json(input);
    ASSERT_TRUE(json.ok()) << input;
    auto value = decode_value(*json);
    ASSERT_FALSE(value.ok()) << input;
    EXPECT_EQ(value.status().code(), code) << input;
  }
}

TEST(Value, TransformsAreDecodedOnlyWhereAllowed) {
  // The two option sets differ only in allow_delete_field, so the $deleteField refusal below is
  // due to that flag and not to transforms being off.
  const DecodeOptions update{.allow_transforms = true, .allow_delete_field = true};
  const DecodeOptions replace{.allow_transforms = true, .allow_delete_field = false};
  auto parse = [](std::string_view text) { return *parse_json(text); };
  EXPECT_TRUE(decode_value(parse(R"({"$increment":-1})"), update)->is_transform());
  EXPECT_TRUE(decode_value(parse(R"({"$arrayUnion":["a"]})"), update).ok());
  EXPECT_FALSE(decode_value(parse(R"({"$deleteField":true})"), replace).ok());
  // Even with transforms allowed, one is refused as an array element, and line by line below so
  // are operands of the wrong type and a transform nested in another's elements.
  EXPECT_FALSE(decode_value(parse(R"([{"$serverTimestamp":true}])"), update).ok());
  EXPECT_FALSE(decode_value(parse(R"({"$increment":"1"})"), update).ok());
  EXPECT_FALSE(decode_value(parse(R"({"$arrayRemove":1})"), update).ok());
  EXPECT_FALSE(decode_value(parse(R"({"$arrayUnion":[{"$increment":1}]})"), update).ok());
}

TEST(Value, ParserRefusesMalformedJsonDeepNestingAndBadUtf8) {
  EXPECT_FALSE(parse_json("{").ok());
  // The byte 0xff occurs nowhere in valid UTF-8.
  EXPECT_FALSE(parse_json("\"\xff\"").ok());
  // Nothing after a NUL byte is ignored: the whole text is JSON or it is refused.
  EXPECT_FALSE(parse_json(std::string("{\"a\":1}\0{\"b\":2}", 15)).ok());
  // The explicit length keeps the NUL in the string. Without it the text would end at the 2, which
  // is valid JSON.
  EXPECT_FALSE(parse_json(std::string("2\0", 2)).ok());
  const auto levels = static_cast<std::size_t>(kMaxJsonDepth);
  // Exactly kMaxJsonDepth levels parse, one more does not.
  EXPECT_TRUE(parse_json(std::string(levels, '[') + std::string(levels, ']')).ok());
  EXPECT_FALSE(parse_json(std::string(levels + 1, '[') + std::string(levels + 1, ']')).ok());
  // Brackets inside strings, escaped quotes included, are not nesting.
  EXPECT_TRUE(parse_json("[\"" + std::string(200, '[') + "\\\"\"]").ok());
  // With 64 as second argument the 40 levels get through the parser, so the refusal comes from the
  // limit of decode_value itself.
  auto deep = parse_json(std::string(40, '[') + std::string(40, ']'), 64);
  ASSERT_TRUE(deep.ok());
  EXPECT_FALSE(decode_value(*deep).ok());  // deeper than 32
}

// The list holds the rules of the order: null, booleans, numbers, timestamps, strings, arrays,
// maps. Integers and doubles share one scale (1, 1.5, 2), a shorter array comes before its
// extensions but [1,1] before [2], and a map's key weighs more than its value, so {"a":1} precedes
// {"b":0}.
TEST(Value, TotalOrderAcrossTypes) {
  const std::vector<Value> ascending{Value(nullptr),
                                     Value(false),
                                     Value(true),
                                     Value(-1.5),
                                     Value(1),
                                     Value(1.5),
                                     Value(2),
                                     Value(Timestamp{1, 0}),
                                     Value(Timestamp{1, 5}),
                                     Value(""),
                                     Value("a"),
                                     Value("é"),
                                     Value(Array{}),
                                     Value(Array{Value(1)}),
                                     Value(Array{Value(1), Value(1)}),
                                     Value(Array{Value(2)}),
                                     Value(Map{}),
                                     Value(Map{{"a", Value(1)}}),
                                     Value(Map{{"b", Value(0)}})};
  // Every pair is compared both ways round, and each value with itself, so a comparison that is
  // not symmetric fails too.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const int c = compare(ascending[i], ascending[j]);
      EXPECT_EQ(c < 0, i < j) << i << " vs " << j;
      EXPECT_EQ(c == 0, i == j) << i << " vs " << j;
    }
  }
  // Kept out of the list above, where two different positions must never compare equal.
  EXPECT_TRUE(equals(Value(1), Value(1.0)));
}

}  // namespace
}  // namespace quorvel::store

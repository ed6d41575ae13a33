// Document values: JSON types plus timestamps, with a total order. Their wire form: value_codec.h.
#pragma once

#include "common/status.h"

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::store {

struct Timestamp {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  static Timestamp from_micros(std::int64_t micros);
  static Timestamp now();
  [[nodiscard]] std::int64_t to_micros() const { return seconds * 1'000'000 + nanos / 1000; }
  // clang-tidy reads the defaulted comparison's literal 0 as a null pointer.
  auto operator<=>(const Timestamp&) const = default;  // NOLINT(modernize-use-nullptr)
};

class Value;
using Array = std::vector<Value>;
using Map = std::map<std::string, Value, std::less<>>;

// A write-time operation that replaces a field's value when the commit is applied.
struct Transform {
  enum class Kind { kServerTimestamp, kIncrement, kArrayUnion, kArrayRemove, kDeleteField };
  Kind kind = Kind::kServerTimestamp;
  std::shared_ptr<const Value> operand;  // the increment, or an Array of elements
};

class Value {
 public:
  enum class Type { kNull, kBoolean, kNumber, kTimestamp, kString, kArray, kMap, kTransform };

  Value() = default;
  Value(std::nullptr_t) {}                      // NOLINT(google-explicit-constructor)
  Value(bool b) : v_(b) {}                      // NOLINT(google-explicit-constructor)
  Value(std::int64_t i) : v_(i) {}              // NOLINT(google-explicit-constructor)
  Value(int i) : v_(std::int64_t{i}) {}         // NOLINT(google-explicit-constructor)
  Value(double d) : v_(d) {}                    // NOLINT(google-explicit-constructor)
  Value(Timestamp t) : v_(t) {}                 // NOLINT(google-explicit-constructor)
  Value(std::string s) : v_(std::move(s)) {}    // NOLINT(google-explicit-constructor)
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT(google-explicit-constructor)
  Value(Array a) : v_(std::move(a)) {}          // NOLINT(google-explicit-constructor)
  Value(Map m) : v_(std::move(m)) {}            // NOLINT(google-explicit-constructor)
  Value(Transform t) : v_(std::move(t)) {}      // NOLINT(google-explicit-constructor)

  [[nodiscard]] Type type() const;
  [[nodiscard]] bool is_null() const { return v_.index() == 0; }
  [[nodiscard]] bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
  [[nodiscard]] bool is_double() const { return std::holds_alternative<double>(v_); }
  [[nodiscard]] bool is_number() const { return is_integer() || is_double(); }
  [[nodiscard]] bool is_string() const { return std::holds_alternative<std::string>(v_); }
  [[nodiscard]] bool is_bool() const { return std::holds_alternative<bool>(v_); }
  [[nodiscard]] bool is_array() const { return std::holds_alternative<Array>(v_); }
  [[nodiscard]] bool is_map() const { return std::holds_alternative<Map>(v_); }
  [[nodiscard]] bool is_timestamp() const { return std::holds_alternative<Timestamp>(v_); }
  [[nodiscard]] bool is_transform() const { return std::holds_alternative<Transform>(v_); }

  [[nodiscard]] bool as_bool() const { return std::get<bool>(v_); }
  [[nodiscard]] std::int64_t as_integer() const { return std::get<std::int64_t>(v_); }
  [[nodiscard]] double as_double() const;  // integers converted
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(v_); }
  [[nodiscard]] Timestamp as_timestamp() const { return std::get<Timestamp>(v_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  [[nodiscard]] const Map& as_map() const { return std::get<Map>(v_); }
  Map& as_map() { return std::get<Map>(v_); }
  [[nodiscard]] const Transform& as_transform() const { return std::get<Transform>(v_); }

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, double, Timestamp, std::string, Array, Map,
               Transform>
      v_{nullptr};
};

// Total order of the query engine: null < booleans < numbers < timestamps < strings < arrays <
// maps. Integers and doubles compare numerically. Returns <0, 0 or >0.
int compare(const Value& a, const Value& b);
// Equality as filters see it (1 == 1.0; maps and arrays deeply).
inline bool equals(const Value& a, const Value& b) { return compare(a, b) == 0; }

}  // namespace quorvel::store

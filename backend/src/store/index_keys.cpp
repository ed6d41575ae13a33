/*
 * Turns field values and filter operands into the same text keys, so that equal values meet in an
 * index lookup. A leading letter keeps strings, booleans and numbers apart: the string "1" and the
 * number 1 never share a key.
 */
#include "store/index_keys.h"

#include "store/value_codec.h"

#include <array>
#include <charconv>
#include <cmath>

namespace quorvel::store {

std::optional<std::string> index_key(const Value& value) {
  if (value.is_string()) {
    // The JSON literal: escapes NUL bytes, which PostgreSQL text cannot hold.
    std::string key = "s";
    encode_string(value.as_string(), key);
    return key;
  }
  if (value.is_bool()) return value.as_bool() ? "b1" : "b0";
  if (value.is_number()) {
    // Numbers compare by value whatever their type: one key per double (-0 is 0, NaN is NaN).
    const double number = value.as_double();
    if (std::isnan(number)) return "nNaN";
    std::array<char, 32> text{};
    // 1 and 1.0 both give "n1". Integers too large for a double to hold exactly may share a key
    // with a neighbour, which is why matches are checked afterwards.
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), number == 0 ? 0.0 : number).ptr;
    return "n" + std::string(text.data(), end);
  }
  return std::nullopt;
}

// Fields that are missing or have no key are skipped, so the result can be shorter than `fields`.
FieldKeys index_keys(const Map* data, const std::vector<std::string>& fields) {
  FieldKeys keys;
  if (data == nullptr) return keys;
  for (const auto& field : fields) {
    const auto found = data->find(field);
    if (found == data->end()) continue;
    if (auto key = index_key(found->second)) keys.emplace_back(field, std::move(*key));
  }
  return keys;
}

std::optional<std::int64_t> time_order_key(const Map* data) {
  if (data == nullptr) return std::nullopt;
  const auto found = data->find(kTimeOrderedField);
  if (found == data->end() || !found->second.is_timestamp()) return std::nullopt;
  return found->second.as_timestamp().to_micros();
}

// One value without a key rules out the whole filter, since looking up the others alone would miss
// its matches. An empty `in` list gives an empty key list, which differs from no result.
std::optional<std::vector<std::string>> filter_keys(const Filter& filter) {
  std::vector<std::string> keys;
  const auto add = [&keys](const Value& value) {
    auto key = index_key(value);
    if (key) keys.push_back(std::move(*key));
    // Moving the string out leaves the optional engaged, so this still tells whether a key was
    // found.
    return key.has_value();
  };
  if (filter.op == Filter::Op::kEqual) {
    if (!add(filter.value)) return std::nullopt;
  } else if (filter.op == Filter::Op::kIn) {
    for (const auto& value : filter.value.as_array()) {
      if (!add(value)) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return keys;
}

}  // namespace quorvel::store

/*
 * Reads typed fields from a document's top-level map without failing: a null map, a missing field
 * and a value of the wrong type all lead to the same fallback. The readers go through field_of,
 * which handles the first two cases, and then test the type themselves.
 */
#include "store/map_fields.h"

#include <cmath>

namespace quorvel::store {

// A document that does not exist yields nullptr, which the readers below treat as a map without
// fields.
const Map* data_of(const Document& document) {
  return document.exists ? document.data.get() : nullptr;
}

const Value* field_of(const Map* data, std::string_view name) {
  if (data == nullptr) return nullptr;
  const auto it = data->find(name);
  return it == data->end() ? nullptr : &it->second;
}

std::optional<std::string> text_of(const Map* data, std::string_view name) {
  const Value* value = field_of(data, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

bool text_equals(const Value* value, std::string_view expected) {
  return value != nullptr && value->is_string() && value->as_string() == expected;
}

// Active unless isActive is the boolean false: a missing field, a null or the text "false" all
// count as active.
bool is_active(const Map* data) { return !is_false(data, "isActive"); }

// Empty text becomes null too, unlike in text_or_empty, where missing and empty both give "".
Value text_or_null(const Map* data, std::string_view name) {
  auto text = text_of(data, name);
  return text && !text->empty() ? Value(*text) : Value(nullptr);
}

std::string text_or_empty(const Map* data, std::string_view name) {
  return text_of(data, name).value_or(std::string());
}

// Accepts a double without a fractional part: 3.0 gives 3, while 3.5, NaN and infinities give
// nothing.
std::optional<std::int64_t> whole_number(const Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_integer()) return value->as_integer();
  if (value->is_double()) {
    const double number = value->as_double();
    if (std::isfinite(number) && number == std::floor(number)) {
      return static_cast<std::int64_t>(number);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> whole_number_of(const Map* data, std::string_view name) {
  return whole_number(field_of(data, name));
}

bool is_true(const Map* data, std::string_view name) {
  const Value* value = field_of(data, name);
  return value != nullptr && value->is_bool() && value->as_bool();
}

// Not the negation of is_true: for a missing or non-boolean field both return false.
bool is_false(const Map* data, std::string_view name) {
  const Value* value = field_of(data, name);
  return value != nullptr && value->is_bool() && !value->as_bool();
}

// Any fraction of a second is dropped.
std::optional<std::int64_t> seconds_of(const Map* data, std::string_view name) {
  const Value* value = field_of(data, name);
  if (value == nullptr || !value->is_timestamp()) return std::nullopt;
  return value->as_timestamp().seconds;
}

// Elements that are not strings are skipped, so positions may differ from those in the stored
// array: ["a", 1, "b"] gives a, b.
std::vector<std::string> texts_of(const Map* data, std::string_view name) {
  std::vector<std::string> texts;
  const Value* value = field_of(data, name);
  if (value == nullptr || !value->is_array()) return texts;
  for (const auto& element : value->as_array()) {
    if (element.is_string()) texts.push_back(element.as_string());
  }
  return texts;
}

Array text_array(const std::vector<std::string>& texts) {
  Array array;
  array.reserve(texts.size());
  for (const auto& text : texts) array.emplace_back(text);
  return array;
}

Value time_value(std::int64_t seconds) { return Timestamp{seconds, 0}; }

}  // namespace quorvel::store

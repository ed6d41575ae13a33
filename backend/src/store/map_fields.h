// Reading the fields of stored data in server code, where a field may be missing or of another
// type than expected (data written by older versions, or by clients within their rules).
#pragma once

#include "store/store.h"
#include "store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store {

// The document's data, or nullptr when it does not exist.
const Map* data_of(const Document& document);
// The field, or nullptr when `data` is null or has no such field.
const Value* field_of(const Map* data, std::string_view name);

// The text of a string field, or nothing.
std::optional<std::string> text_of(const Map* data, std::string_view name);
// Whether the value is a string equal to `expected`.
bool text_equals(const Value* value, std::string_view expected);
// Active unless its "isActive" field is false (members, services and organisations alike).
bool is_active(const Map* data);
// The field's text, or null when it is absent, empty or not a string (a photo address, say).
Value text_or_null(const Map* data, std::string_view name);
// The field's text, or an empty text when it is absent or not a string.
std::string text_or_empty(const Map* data, std::string_view name);
// A whole number, stored as an integer or as a double without fraction, or nothing.
std::optional<std::int64_t> whole_number(const Value* value);
std::optional<std::int64_t> whole_number_of(const Map* data, std::string_view name);
// True only for a boolean field set to true.
bool is_true(const Map* data, std::string_view name);
// True only for a boolean field set to false ("isActive": a member is active unless it says so).
bool is_false(const Map* data, std::string_view name);
// The seconds of a timestamp field, or nothing.
std::optional<std::int64_t> seconds_of(const Map* data, std::string_view name);
// The strings of an array field (other elements are skipped).
std::vector<std::string> texts_of(const Map* data, std::string_view name);

// An array of strings, to store.
Array text_array(const std::vector<std::string>& texts);
// A time given in whole seconds, to store.
Value time_value(std::int64_t seconds);

}  // namespace quorvel::store
